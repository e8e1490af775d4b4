// A tap the server cannot finish after its start returned, or whose sink goes under it, fails
// as a tap that did not start: the app plays at its own level, the store remembers the failed
// set and tries again 15 s later, and then the app is muted.
#include <signal.h>

#include <QRegularExpression>
#include <QTest>

#include "AudioRig.h"
#include "SessionDaemon.h"
#include "StoreProgram.h"

using namespace lk;
using lk::test::AudioRig;
using Program = lk::test::StoreProgram;
using lk::test::playing;

namespace {

const QString& kAppId = lk::test::kToneAppId;

const QRegularExpression kCatchSinkName(
    QStringLiteral("^node\\.name = \"larkspindle\\.tap\\.catch\"$"));

// The global ids of our catch sinks (not the filter), from `pw-cli ls Node`.
QStringList catchSinkIds() {
    QStringList ids;
    QString id;
    for (const QString& line : AudioRig::nodes().split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("id "))) {
            id = trimmed.section(u' ', 1, 1).remove(u',');
        } else if (kCatchSinkName.match(trimmed).hasMatch()) {
            ids.append(id);
        }
    }
    return ids;
}

bool silent(double level) {
    return level >= 0 && level < 1e-4;
}

}  // namespace

class TestStoreLifecycle : public QObject {
    Q_OBJECT

private:
    QString recorder_;

private slots:
    void initTestCase() {
        recorder_ = lk::test::installTonePlayer();
        QVERIFY(!recorder_.isEmpty());
    }
    void cleanup() { lk::test::forgetChoices(); }

    void lateFailureIsRetriedAfterThePause_data() {
        QTest::addColumn<bool>("stopDaemon");
        QTest::newRow("the daemon stops before the filter streams") << true;
        QTest::newRow("the tap sink is removed while it runs") << false;
    }
    void lateFailureIsRetriedAfterThePause() {
        QFETCH(bool, stopDaemon);
        const qint64 daemon = lk::test::sessionDaemon();
        QVERIFY(daemon > 0);
        AudioRig rig;
        rig.record(recorder_);
        rig.play(rig.tone());
        Program program;
        AudioStore& store = program.store;
        QTRY_VERIFY_WITH_TIMEOUT(playing(store, kAppId), 5000);

        store.apply(Setting{true, 1.0}, kAppId);
        QVERIFY(store.taps().count(kAppId) > 0);  // started: the rest follows as the server answers
        if (stopDaemon) {
            ::kill(pid_t(daemon), SIGSTOP);
            // Not finished within 2 s: taken as a failed start, with the daemon still stopped.
            const bool dropped = QTest::qWaitFor([&] { return store.taps().empty(); }, 4000);
            ::kill(pid_t(daemon), SIGCONT);
            QVERIFY(dropped);
        } else {
            QVERIFY(silent(rig.waitLevel(silent)));
            const QStringList sinks = catchSinkIds();
            QCOMPARE(sinks.size(), 1);
            AudioRig::run(QStringLiteral("pw-cli"), {QStringLiteral("destroy"), sinks.first()});
            QTRY_VERIFY_WITH_TIMEOUT(store.taps().empty(), 3000);
        }
        QElapsedTimer failed;
        failed.start();
        QCOMPARE(int(store.failedTaps().size()), 1);
        QVERIFY(store.problem());  // granted, and a tap failed: as after a failed start
        QVERIFY(store.unchangeableIDs().isEmpty());
        const double own =
            rig.waitLevel([](double l) { return std::abs(l - AudioRig::kFullRms) < 0.01; }, 5000);
        QVERIFY2(std::abs(own - AudioRig::kFullRms) < 0.01, qPrintable(QString::number(own)));

        // Not tried again before the pause is over; then muted for real.
        QTest::qWait(int(12000 - failed.elapsed()));
        QVERIFY(store.taps().empty());
        QTRY_VERIFY_WITH_TIMEOUT(store.taps().count(kAppId) > 0, 8000);
        qInfo("tried again %lld ms after the failure", failed.elapsed());
        QVERIFY(silent(rig.waitLevel(silent, 5000)));
        QVERIFY(!store.problem());
        QVERIFY(store.failedTaps().empty());
        store.stopAll();
    }
};

QTEST_GUILESS_MAIN(TestStoreLifecycle)
#include "tst_store_lifecycle.moc"
