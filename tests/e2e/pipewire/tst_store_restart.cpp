// The program's store when the sound server goes away under it and comes back, or comes up
// after it: it keeps its choices, reconnects by itself, and a muted app is silent again soon
// after the server's return, with nothing of ours left in the graph or remembered by the
// session manager. The test runs its own PipeWire, WirePlumber and pipewire-pulse (inside the
// session script's bus and folders) so that it can kill and start them.
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "AudioRig.h"
#include "StoreProgram.h"

using namespace lk;
using lk::test::AudioRig;
using Program = lk::test::StoreProgram;

namespace {

const QString& kAppId = lk::test::kToneAppId;

// PipeWire, WirePlumber and pipewire-pulse on a runtime folder of their own.
class Daemons {
public:
    explicit Daemons(const QString& runtime) : runtime_(runtime) {}
    ~Daemons() { stop(SIGKILL); }

    bool start() {
        pipewire_ = launch(QStringLiteral("pipewire"));
        if (!QTest::qWaitFor([&] { return QFile::exists(runtime_ + "/pipewire-0"); }, 5000)) {
            return false;
        }
        wireplumber_ = launch(QStringLiteral("wireplumber"));
        pulse_ = launch(QStringLiteral("pipewire-pulse"));
        return QTest::qWaitFor(
            [] {
                return AudioRig::output(QStringLiteral("pw-metadata"),
                                        {"-n", "default", "0", "default.audio.sink"})
                           .contains(QLatin1String("\"name\":\"speakers\"")) &&
                       !AudioRig::output(QStringLiteral("pactl"), {"info"}).isEmpty();
            },
            8000);
    }

    // Clients of the server first, as a crash or a restart of the user's session would go.
    void stop(int signal) {
        for (auto* p : {&pulse_, &wireplumber_, &pipewire_}) {
            if (*p && (*p)->state() != QProcess::NotRunning) {
                ::kill(pid_t((*p)->processId()), signal);
                if (!(*p)->waitForFinished(3000)) {
                    (*p)->kill();
                    (*p)->waitForFinished(3000);
                }
            }
            p->reset();
        }
        QFile::remove(runtime_ + "/pipewire-0");
        QFile::remove(runtime_ + "/pipewire-0.lock");
    }

private:
    std::unique_ptr<QProcess> launch(const QString& program) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->start(program, {});
        p->waitForStarted(3000);
        return p;
    }

    QString runtime_;
    std::unique_ptr<QProcess> pipewire_, wireplumber_, pulse_;
};

bool tapped(const AudioStore& store) {
    return store.taps().count(kAppId) > 0;
}

}  // namespace

class TestStoreRestart : public QObject {
    Q_OBJECT

private:
    QString runtime_;
    QString recorder_;
    std::unique_ptr<Daemons> daemons_;

    // Records anew (the recorder died with the server), plays the app, and waits until the
    // speakers are silent with the app's tap in place; the time that took, or -1.
    qint64 silentAfterReturn(AudioRig& rig, AudioStore& store, const QElapsedTimer& since) {
        rig.record(recorder_);
        if (!rig.play(rig.tone())) {
            return -1;
        }
        const bool back = QTest::qWaitFor(
            [&] {
                if (!tapped(store)) {
                    return false;
                }
                const double level = rig.levelAhead(0, 50);
                return level >= 0 && level < 1e-4;
            },
            8000);
        return back ? since.elapsed() : -1;
    }

private slots:
    void initTestCase() {
        const QString root = qEnvironmentVariable("LK_PW_SESSION_DIR");
        QVERIFY(!root.isEmpty());
        runtime_ = root + "/own-run";
        QVERIFY(QDir().mkpath(runtime_));
        QVERIFY(QFile::setPermissions(runtime_,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(root + "/own-state"));
        // Everything, the program and its players included, talks to our own server.
        qputenv("XDG_RUNTIME_DIR", runtime_.toUtf8());
        qputenv("PIPEWIRE_RUNTIME_DIR", runtime_.toUtf8());
        qputenv("PULSE_RUNTIME_PATH", (runtime_ + "/pulse").toUtf8());
        qputenv("PULSE_SERVER", ("unix:" + runtime_ + "/pulse/native").toUtf8());
        qputenv("XDG_STATE_HOME", (root + "/own-state").toUtf8());

        recorder_ = lk::test::installTonePlayer();
        QVERIFY(!recorder_.isEmpty());
        daemons_ = std::make_unique<Daemons>(runtime_);
    }

    void cleanup() {
        daemons_->stop(SIGKILL);
        lk::test::forgetChoices();
    }

    void tapsComeBackAfterTheServer_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("serverFirst");
        QTest::newRow("daemons killed and started again") << int(SIGKILL) << true;
        QTest::newRow("daemons stopped and started again") << int(SIGTERM) << true;
        QTest::newRow("program started 3 s before the daemons") << 0 << false;
    }
    void tapsComeBackAfterTheServer() {
        QFETCH(int, signal);
        QFETCH(bool, serverFirst);
        AudioRig rig;
        std::unique_ptr<Program> program;
        if (serverFirst) {
            QVERIFY(daemons_->start());
            program = std::make_unique<Program>();
            program->store.apply(Setting{true, 1.0}, kAppId);
            rig.record(recorder_);
            rig.play(rig.tone());
            QTRY_VERIFY_WITH_TIMEOUT(tapped(program->store), 5000);
            QVERIFY(rig.waitLevel([](double l) { return l >= 0 && l < 1e-4; }) < 1e-4);

            daemons_->stop(signal);
            // Noticed: no processes, no device, no taps; the choice is kept.
            QTRY_VERIFY_WITH_TIMEOUT(program->store.outputDevice() == kAudioObjectUnknown, 3000);
            QTRY_VERIFY_WITH_TIMEOUT(program->store.taps().empty(), 3000);
            QVERIFY(program->store.muted().contains(kAppId));
            QTest::qWait(1000);
        } else {
            program = std::make_unique<Program>();
            program->store.apply(Setting{true, 1.0}, kAppId);
            QTest::qWait(3000);
            QCOMPARE(program->store.outputDevice(), kAudioObjectUnknown);
        }

        QVERIFY(daemons_->start());
        QElapsedTimer since;
        since.start();
        const qint64 ms = silentAfterReturn(rig, program->store, since);
        qInfo("muted app silent again %lld ms after the server's return", ms);
        QVERIFY2(ms >= 0 && ms <= 2000, qPrintable(QString::number(ms)));

        // Quitting leaves nothing of ours behind, and nothing remembered for the next launch.
        program->store.stopAll();
        program.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!AudioRig::nodes().contains(QLatin1String("larkspindle")), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !AudioRig::rememberedTargets().contains(QLatin1String("larkspindle")), 3000);
        QVERIFY(rig.waitLevel([](double l) { return l > 0.3; }) > 0.3);
    }
};

QTEST_GUILESS_MAIN(TestStoreRestart)
#include "tst_store_restart.moc"
