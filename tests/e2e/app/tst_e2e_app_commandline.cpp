// The command line against the real program on the Linux platform in a PipeWire session: a
// verb's change is heard on the speakers, `list --json` shows it, and a refused command (an
// unknown app, no instance, another user) changes nothing.
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>

#include "AudioRig.h"
#include "StoreProgram.h"

using namespace lk;

namespace {

constexpr uid_t nobody = 65534;

struct Run {
    int status = -1;
    QString out;
    QString err;
};

// `larkspindle ARGUMENTS`, optionally as another user.
Run larkspindle(const QStringList& arguments, std::optional<uid_t> asUser = {}) {
    QProcess process;
    if (asUser) {
        process.setChildProcessModifier([uid = *asUser] {
            if (setgid(uid) != 0 || setuid(uid) != 0) {
                _exit(3);
            }
        });
    }
    process.start(qEnvironmentVariable("LK_PROGRAM"), arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// The player's row as `list --json` gives it; empty when it has none.
QJsonObject playerRow() {
    const Run list = larkspindle({"list", "--json"});
    for (const QJsonValue& row : QJsonDocument::fromJson(list.out.toUtf8()).array()) {
        if (row["name"].toString() == QLatin1String("Tone Player")) {
            return row.toObject();
        }
    }
    return {};
}

}  // namespace

class TestAppCommandLine : public QObject {
    Q_OBJECT
    QString recorder_;  // parec under another name, which the player's entry does not claim

private slots:
    void initTestCase() {
        // The session script gives us private XDG folders; the entry makes paplay an app.
        recorder_ = test::installTonePlayer();
        QVERIFY(!recorder_.isEmpty());
    }

    void verbsAreHeardAndRefusalsChangeNothing() {
        test::AudioRig rig;
        rig.record(recorder_);
        rig.play(rig.tone());
        QTRY_VERIFY_WITH_TIMEOUT(rig.levelAhead(0, 100) > 0.3, 5000);
        const double full = rig.levelAhead(100, 300);

        const Run none = larkspindle({"volume", "Tone Player", "25"});
        QCOMPARE(none.status, 2);
        QVERIFY2(none.err.contains("Larkspindle is not running"), qPrintable(none.err));

        QProcess* program = rig.start(qEnvironmentVariable("LK_PROGRAM"), {});
        QVERIFY(program);
        QTRY_VERIFY_WITH_TIMEOUT(playerRow()["playing"].toBool(), 15000);

        const Run lowered = larkspindle({"volume", "Tone Player", "25"});
        QCOMPARE(lowered.err, QString());
        QCOMPARE(lowered.status, 0);
        rig.waitLevel([&](double l) { return std::abs(l - full * 0.25) < 0.01; }, 5000);
        // The window that first comes near may still hold the tail of the change.
        const double heard = rig.levelAhead(0, 300);
        const double dB = test::AudioRig::dB(heard / full);
        qInfo("volume 25: %.4f of %.4f RMS, %.2f dB", heard, full, dB);
        QCOMPARE_LT(std::abs(dB - 20 * std::log10(0.25)), 0.5);
        QCOMPARE(playerRow()["volume"].toDouble(), 0.25);
        QCOMPARE(playerRow()["muted"].toBool(), false);

        // Refused: an unknown app, and every command of another user.
        const Run unknown = larkspindle({"mute", "No Such App"});
        QCOMPARE(unknown.status, 1);
        QVERIFY2(unknown.err.contains("Tone Player"), qPrintable(unknown.err));
        if (geteuid() == 0) {
            QCOMPARE(larkspindle({"mute", "Tone Player"}, nobody).status, 2);
            QCOMPARE(larkspindle({"list"}, nobody).status, 2);
        } else {
            qInfo("not root: the run as another user is left out");
        }
        const double after = rig.levelAhead(300, 300);
        QCOMPARE_LT(std::abs(test::AudioRig::dB(after / full) - 20 * std::log10(0.25)), 0.5);
        QCOMPARE(playerRow()["volume"].toDouble(), 0.25);
        QCOMPARE(playerRow()["muted"].toBool(), false);

        QCOMPARE(larkspindle({"mute", "Tone Player"}).status, 0);
        const double muted = rig.waitLevel([](double l) { return l >= 0 && l < 1e-4; }, 5000);
        QVERIFY2(muted >= 0 && muted < 1e-4, qPrintable(QString::number(muted)));
        // Unmute all ends the mute; the lowered volume stays, as the popover's button leaves it.
        QCOMPARE(larkspindle({"unmute-all"}).status, 0);
        const double unmuted =
            rig.waitLevel([&](double l) { return std::abs(l - full * 0.25) < 0.01; }, 5000);
        QCOMPARE_LT(std::abs(unmuted - full * 0.25), 0.01);
        QCOMPARE(larkspindle({"volume", "lk-tone-player", "100"}).status, 0);
        const double back =
            rig.waitLevel([&](double l) { return std::abs(l - full) < 0.01; }, 5000);
        QCOMPARE_LT(std::abs(back - full), 0.01);

        // A logout's SIGTERM is a Quit: the program ends normally and the muted app plays
        // again at its own level.
        QCOMPARE(larkspindle({"mute", "Tone Player"}).status, 0);
        QVERIFY(rig.waitLevel([](double l) { return l >= 0 && l < 1e-4; }, 5000) < 1e-4);
        program->terminate();
        QVERIFY(program->waitForFinished(5000));
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
        const double afterQuit =
            rig.waitLevel([&](double l) { return std::abs(l - full) < 0.01; }, 5000);
        QCOMPARE_LT(std::abs(afterQuit - full), 0.01);
    }
};

QTEST_GUILESS_MAIN(TestAppCommandLine)
#include "tst_e2e_app_commandline.moc"
