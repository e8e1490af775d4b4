// Real players on the whole Linux platform against a real PipeWire, started as a user starts
// them from a terminal, outside any app scope: mpv with the entry Debian ships, a program
// behind a launcher script shaped like Debian's chromium wrapper, and two programs with no
// entry at all (one run from Downloads, one from a mounted AppImage, as its runtime starts it).
// Each plays in its own row, and muting or lowering that row is heard on the speakers.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "AudioRig.h"
#include "StoreProgram.h"
#include "store/AudioStore.h"

using namespace lk;

namespace {

// Returns null while no row has the id, so callers check the pointer before they read through it.
// The waits look the row up again on each poll because the store's list changes as streams appear.
const SoundSource* row(const AudioStore& store, const QString& id) {
    for (const SoundSource& source : store.apps()) {
        if (source.id == id) {
            return &source;
        }
    }
    return nullptr;
}

// Creates missing parent folders, then writes the whole file. It is closed before anything can
// start it, since Linux refuses to execute a file that is still open for writing.
void write(const QString& path, const QByteArray& text, bool executable = false) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    if (executable) {
        QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner));
    }
}

}  // namespace

class TestDesktopPlayers : public QObject {
    Q_OBJECT
private slots:
    // The kind picks the branch that starts the player, and the key is the row id the store must
    // show. The keys come from four places: the canonical table for mpv, the entry's file name for
    // the wrapper, the executable's name for the loose program, and the image's name without
    // version and architecture for the AppImage.
    void playerIsItsOwnRow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::newRow("mpv from a terminal, Debian's entry") << "mpv"
                                                             << "io.mpv.Mpv";
        QTest::newRow("launcher script that execs the player") << "wrapper"
                                                               << "lk-wrapped-player";
        QTest::newRow("program without an entry") << "loose"
                                                  << "lk-loose-player";
        QTest::newRow("AppImage without an entry") << "appimage"
                                                   << "Lk_Tone";
    }

    // The player is heard first and only then does the store start, so the store has to find a
    // stream that is already running. After that the row is muted and lowered, and the speaker
    // level is measured each time.
    void playerIsItsOwnRow() {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        // The variable has to name a folder the test may empty, because all files in its
        // applications folder are removed next.
        const QString data = qEnvironmentVariable("XDG_DATA_HOME");
        const QString applications = data + "/applications";
        QVERIFY(QDir().mkpath(applications));
        // Entries written by an earlier row would otherwise still be there, and a row meant to run
        // without an entry must not find one.
        for (const QString& old : QDir(applications).entryList(QDir::Files)) {
            QFile::remove(applications + '/' + old);
        }

        test::AudioRig rig;
        // Recording starts before the player, so the level checks below have captured sound to
        // measure.
        rig.record();
        QProcess* player = nullptr;
        if (kind == "mpv") {
            QFile debian(QStringLiteral(LK_DEBIAN_FILES "/usr/share/applications/mpv.desktop"));
            QVERIFY(debian.open(QIODevice::ReadOnly));
            write(applications + "/mpv.desktop", debian.readAll());
            // The endless loop keeps the tone going until the last level check, and --no-config
            // keeps personal mpv settings from changing the volume.
            player = rig.start("mpv", {"--no-config", "--no-video", "--no-terminal",
                                       "--loop-file=inf", rig.tone()});
        } else if (kind == "loose") {
            const QString program = data + "/Downloads/lk-loose-player";
            QVERIFY(QDir().mkpath(data + "/Downloads"));
            // The copy gives the process an executable path and name of its own. Started from
            // /usr/bin, it would be pacat and not lk-loose-player.
            QVERIFY(QFile::copy(QFileInfo("/usr/bin/pacat").canonicalFilePath(), program));
            player = rig.start(program, {"--playback", rig.tone()});
        } else if (kind == "appimage") {
            // The runtime mounts the image and starts the program inside with $APPIMAGE set.
            QTemporaryDir mount(QStringLiteral("/tmp/.mount_Lk_ToXXXXXX"));
            // The object goes out of scope at the end of this branch while the player still runs
            // from the folder. Automatic removal is therefore off, and the path is kept for
            // cleanupTestCase.
            mount.setAutoRemove(false);
            mounts_.append(mount.path());
            const QString image = data + "/Downloads/Lk_Tone-2.0.1-x86_64.AppImage";
            // The image is never run. It only has to exist at the path that APPIMAGE names.
            write(image,
                  "\x7f"
                  "ELF",
                  true);
            QVERIFY(QDir().mkpath(mount.path() + "/usr/bin"));
            QVERIFY(QFile::copy(QFileInfo("/usr/bin/pacat").canonicalFilePath(),
                                mount.path() + "/usr/bin/lk-tone"));
            // The running program is called lk-tone, yet the expected key is Lk_Tone, so the name
            // has to come from the image path in the environment.
            player = rig.start(mount.path() + "/usr/bin/lk-tone", {"--playback", rig.tone()},
                               {"APPIMAGE=" + image});
        } else {
            // The program lives in its own folder; the entry starts the script in front of it.
            const QString root = data + "/player";
            QVERIFY(QDir().mkpath(root + "/lib/lk-wrapped-player"));
            QVERIFY(QFile::copy(QFileInfo("/usr/bin/pacat").canonicalFilePath(),
                                root + "/lib/lk-wrapped-player/lk-wrapped-player"));
            // The shell expands LIBDIR to root/lib/lk-wrapped-player, and exec then replaces the
            // shell with the lk-wrapped-player inside it. The running executable is therefore not
            // the bin path that the entry names, and the script's text is what links the two.
            write(root + "/bin/lk-wrapped-player",
                  "#!/bin/sh\n\n# Player launcher\n\nAPPNAME=lk-wrapped-player\nLIBDIR=" +
                      root.toUtf8() +
                      "/lib/$APPNAME\nPLAYER_FLAGS=\"\"\n\n"
                      "if [ -n \"$PLAYER_DEBUG\" ]; then\n  echo \"starting $APPNAME\"\nfi\n"
                      "exec $LIBDIR/$APPNAME --playback $PLAYER_FLAGS \"$@\"\n",
                  true);
            write(applications + "/lk-wrapped-player.desktop",
                  "[Desktop Entry]\nType=Application\nName=Wrapped Player\nExec=" + root.toUtf8() +
                      "/bin/lk-wrapped-player %f\n");
            player = rig.start(root + "/bin/lk-wrapped-player", {rig.tone()});
        }
        QVERIFY(player);
        QTRY_VERIFY_WITH_TIMEOUT(rig.levelAhead(0, 100) > 0.3, 5000);

        test::StoreProgram program;
        AudioStore& store = program.store;

        QTRY_VERIFY_WITH_TIMEOUT(row(store, key) && row(store, key)->isPlaying, 8000);
        // Measured before any setting is applied, as the reference for the lowered level.
        const double full = rig.levelAhead(0, 100);

        // Muted at full volume, so the silence can only come from the mute flag. Negative readings
        // are not accepted as silence.
        store.apply(Setting{true, 1.0}, key);
        const double muted = rig.waitLevel([](double l) { return l >= 0 && l < 1e-4; });
        QVERIFY2(muted >= 0 && muted < 1e-4, qPrintable(QString::number(muted)));

        // Unmutes and lowers in one step. With a full level of 0.4 the speakers have to settle at
        // 0.1, give or take 0.01.
        store.apply(Setting{false, 0.25}, key);
        const double lowered =
            rig.waitLevel([&](double l) { return std::abs(l - full * 0.25) < 0.01; });
        QCOMPARE_LT(std::abs(lowered - full * 0.25), 0.01);
        store.stopAll();
    }

    // Qt Test calls this once after the last row, when the rig of each row has already been
    // destroyed.
    void cleanupTestCase() {
        for (const QString& mount : std::as_const(mounts_)) {
            QDir(mount).removeRecursively();
        }
    }

private:
    QStringList mounts_;
};

QTEST_GUILESS_MAIN(TestDesktopPlayers)
#include "tst_e2e_desktop_players.moc"
