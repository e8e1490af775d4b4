// Launcher scripts: the programs their exec lines hand over to, read from Debian's own
// scripts and from the shapes Electron apps' launchers take; nothing is guessed where the
// shell computes the program at run time.
#include <QFile>
#include <QTest>

#include "platform/linux/desktop/WrapperScript.h"

using namespace lk;

namespace {

// Gives an empty array when the file can't be opened, which targets() turns into a failed row.
QByteArray debianFile(const char* path) {
    QFile file(QStringLiteral(LK_DEBIAN_FILES) + QLatin1String(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes the place of a real PATH search, so the expected targets don't depend on what the test
// machine has installed. Any name but these three gives nullopt.
std::optional<QString> onPath(const QString& name) {
    if (name == u"firefox-esr" || name == u"vlc" || name == u"electron25") {
        return QStringLiteral("/usr/bin/") + name;
    }
    return std::nullopt;
}

}  // namespace

// Qt Test calls targets() once for each row of targets_data(). A row holds the script's bytes and
// the exact list of targets in order; an empty list means no program may be named.
class TestWrapperScript : public QObject {
    Q_OBJECT
private slots:
    void targets_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("Debian's chromium, through its variables")
            << debianFile("/usr/bin/chromium") << QStringList{"/usr/lib/chromium/chromium"};
        QTest::newRow("Debian's firefox: the computed branch is skipped")
            << debianFile("/usr/bin/firefox") << QStringList{"/usr/bin/firefox-esr"};
        QTest::newRow("Debian's cvlc")
            << debianFile("/usr/bin/cvlc") << QStringList{"/usr/bin/vlc"};
        QTest::newRow("electron launcher: runtime and app path")
            << QByteArray("#!/bin/sh\nexec electron25 /usr/lib/element/app.asar \"$@\"\n")
            << QStringList{"/usr/bin/electron25", "/usr/lib/element/app.asar"};
        // APP is set in the script, so ${APP}/resources/app.asar becomes
        // /opt/Signal/resources/app.asar. The --no-sandbox flag between runtime and app must not
        // be listed.
        QTest::newRow("electron launcher with flags and braces")
            << QByteArray(
                   "#!/bin/bash\nAPP=/opt/Signal\nexport ELECTRON_IS_DEV=0\n"
                   "exec /usr/lib/electron/electron --no-sandbox ${APP}/resources/app.asar "
                   "\"$@\"\n")
            << QStringList{"/usr/lib/electron/electron", "/opt/Signal/resources/app.asar"};
        // Neither env nor the GDK_BACKEND=x11 assignment counts as the program; the word after
        // them does.
        QTest::newRow("environment before the program")
            << QByteArray("#!/bin/sh\nexec env GDK_BACKEND=x11 /opt/zoom/zoom \"$@\"\n")
            << QStringList{"/opt/zoom/zoom"};
        QTest::newRow("program computed at run time")
            << QByteArray("#!/bin/sh\nHERE=$(dirname \"$0\")\nexec \"$HERE/app\" \"$@\"\n")
            << QStringList{};
        // The script never assigns APPDIR, so the result must be empty, not "/app".
        QTest::newRow("unknown variable")
            << QByteArray("#!/bin/sh\nexec $APPDIR/app\n") << QStringList{};
        QTest::newRow("exec in a comment or a string")
            << QByteArray("#!/bin/sh\n# exec /bin/false\necho \"exec /bin/true\"\n")
            << QStringList{};
        // onPath gives nullopt for nosuch, and the bare name must not be returned in its place.
        QTest::newRow("program not on the path")
            << QByteArray("#!/bin/sh\nexec nosuch \"$@\"\n") << QStringList{};
        // The literal is split after \x7f because E is a hex digit and would be read into the
        // escape. The exec line must yield nothing, as the data has no #! start.
        QTest::newRow("no script") << QByteArray(
                                          "\x7f"
                                          "ELF\nexec /bin/x")
                                   << QStringList{};
    }
    void targets() {
        QFETCH(QByteArray, script);
        QFETCH(QStringList, targets);
        // Without this check, a script that couldn't be read would show up only as a puzzling
        // mismatch of targets.
        QVERIFY(!script.isEmpty());
        QCOMPARE(WrapperScript::targets(script, onPath), targets);
    }
};

QTEST_GUILESS_MAIN(TestWrapperScript)
#include "tst_wrapperscript.moc"
