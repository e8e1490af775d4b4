// Taps against a real PipeWire: what the speakers get while an app is tapped, after stop,
// across a gain change, with a global tap (also one with nothing to play), while the tapped app
// pauses, beside another tap that comes and goes, and when a stream refuses to move.
#include <unistd.h>
#include <QtTest>
#include <csignal>

#include "AudioRig.h"
#include "audio/AppVolumeTap.h"
#include "audio/AudioError.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;
using lk::test::AudioRig;

class TestPipeWireTap : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PipeWireAudioHardware> hw_;

    AudioObjectID output() {
        AudioObject system(*hw_, kAudioObjectSystemObject);
        return system.read<AudioObjectID>(audio::kDefaultOutputDevice, 0);
    }

    // Whether one of up to three seconds of the tone has no lost buffer; `why` lists what the
    // others lost. A loaded machine now and then makes the session's own clients (the
    // player's and the recorder's side of the pulse server) miss a cycle, as often untapped as
    // tapped; a tap that loses buffers loses them every second.
    static bool cleanSecond(const AudioRig& rig, QByteArray& why) {
        why = "lost buffers per second:";
        for (int second = 0; second < 3; ++second) {
            const int dropouts = rig.dropoutsAhead();
            if (dropouts == 0) {
                if (second > 0) {
                    qInfo("a clean second after %s", why.constData());
                }
                return true;
            }
            why += " " + QByteArray::number(dropouts);
            if (dropouts < 0) {
                return false;  // the recorder stalled
            }
        }
        return false;
    }

    static QString speakers() { return AudioRig::sinkState(QStringLiteral("speakers")); }

private slots:
    void init() {
        hw_ = std::make_unique<PipeWireAudioHardware>(::getpid());
        QVERIFY(hw_->waitForConnection(std::chrono::seconds(5)));
    }
    void cleanup() { hw_.reset(); }

    // A mono or surround stream is heard through its tap as it was before, only at the gain:
    // every channel of it reaches the tap once.
    void tapPlaysTheAppAtTheGain_data() {
        QTest::addColumn<float>("gain");
        QTest::addColumn<int>("channels");
        QTest::newRow("quarter is -12 dB") << 0.25f << 2;
        QTest::newRow("zero is silence") << 0.0f << 2;
        QTest::newRow("full through the tap") << 1.0f << 2;
        QTest::newRow("mono at a quarter") << 0.25f << 1;
        QTest::newRow("5.1 at a quarter") << 0.25f << 6;
    }
    void tapPlaysTheAppAtTheGain() {
        QFETCH(float, gain);
        QFETCH(int, channels);
        AudioRig rig;
        rig.record();
        QProcess* app = rig.play(rig.tone(440, 30, channels));
        const AudioObjectID object = AudioRig::playingObject(*hw_, app);
        QVERIFY(object != 0);
        QVERIFY(rig.waitLevel([](double l) { return l > 0.1; }) > 0.1);
        QTest::qWait(200);
        const double full = rig.levelAhead();
        if (channels == 2) {
            QVERIFY2(std::abs(full - AudioRig::kFullRms) < 0.01, qPrintable(QString::number(full)));
        }

        AppVolumeTap tap(*hw_, {object}, output(), false, gain);
        tap.start();
        QVERIFY(AudioRig::waitHeard(tap));
        const double level = rig.levelAhead();
        if (gain > 0) {
            QByteArray why;
            QVERIFY2(cleanSecond(rig, why), why.constData());
            const double dB = AudioRig::dB(level / full);
            qInfo("gain %.2f: level %.4f, %.2f dB", double(gain), level, dB);
            QVERIFY2(std::abs(dB - AudioRig::dB(gain)) <= 0.5, qPrintable(QString::number(dB)));
        } else {
            qInfo("gain 0: level %.6f", level);
            QVERIFY2(level < 1e-4, qPrintable(QString::number(level)));
        }
        QVERIFY(tap.peak() > 0.8 * full * M_SQRT2);  // the tap saw the app's own audio
        const auto meter = hw_->outputLevel(object);
        QVERIFY(meter.has_value());
        QVERIFY2(std::abs(double(*meter) - full * gain) < 0.02,
                 qPrintable(QString::number(double(*meter))));

        // Our own process now plays and records, but recording a tap is not using input.
        lk::test::OwnPidOnly info;
        const auto own = AudioProcess::ownObjectID(*hw_, info);
        QVERIFY(own.has_value());
        AudioObject self(*hw_, *own);
        QCOMPARE(self.read<std::uint32_t>(audio::kProcessIsRunningOutput, 0), 1u);
        QCOMPARE(self.read<std::uint32_t>(audio::kProcessIsRunningInput, 1), 0u);

        // The session manager saves a moved stream's target a second after the move.
        QElapsedTimer waited;
        waited.start();
        while (!AudioRig::rememberedTargets().contains(QStringLiteral("larkspindle")) &&
               waited.elapsed() < 2500) {
            QTest::qWait(50);
        }
        const bool remembered =
            AudioRig::rememberedTargets().contains(QStringLiteral("larkspindle"));

        tap.stop();
        const double back = rig.levelAhead();
        QVERIFY2(std::abs(back - full) < 0.01, qPrintable(QString::number(back)));
        QVERIFY(app->state() == QProcess::Running);

        // Nothing of ours is left once the stopped tap's pipeline has lingered for a successor:
        // no node, no routing entry, nothing saved for the next launch.
        QTRY_VERIFY_WITH_TIMEOUT(!AudioRig::nodes().contains(QStringLiteral("larkspindle")),
                                 PipeWireAudioHardware::kLingerMs + 3000);
        QVERIFY2(!AudioRig::routing().contains(QStringLiteral("target.object")),
                 qPrintable(AudioRig::routing()));
        if (remembered) {
            QTRY_VERIFY_WITH_TIMEOUT(
                !AudioRig::rememberedTargets().contains(QStringLiteral("larkspindle")), 3000);
        } else {
            qInfo("the session manager saved no target while tapped");
        }
    }

    // The ramp spreads a gain change over one buffer: no sample step larger than the tone's own
    // steepest one plus the ramp.
    void gainChangeIsHeardAtTheNextBufferWithoutAClick() {
        AudioRig rig;
        rig.record();
        QProcess* app = rig.play(rig.tone());
        const AudioObjectID object = AudioRig::playingObject(*hw_, app);
        QVERIFY(object != 0);
        AppVolumeTap tap(*hw_, {object}, output(), false, 1.0f);
        tap.start();
        QVERIFY(AudioRig::waitHeard(tap));
        QVERIFY(rig.waitLevel([](double l) { return l > 0.3; }) > 0.3);

        const qint64 from = rig.frames();
        QElapsedTimer changed;
        for (float gain : {0.25f, 1.0f, 0.0f, 1.0f}) {
            tap.setTargetGain(gain);
            changed.start();
            const double level = rig.levelAhead(60, 40);
            QVERIFY2(std::abs(level - AudioRig::kFullRms * gain) < 0.01,
                     qPrintable(QStringLiteral("gain %1 level %2").arg(gain).arg(level)));
        }
        const auto s = rig.samples(from, rig.frames());
        double maxStep = 0;
        for (std::size_t i = AudioRig::kChannels; i < s.size(); ++i) {
            maxStep = std::max(maxStep, double(std::abs(s[i] - s[i - AudioRig::kChannels])));
        }
        // 440 Hz at 0.5 moves at most 0.0288 per sample.
        const double natural = 0.5 * 2 * M_PI * 440 / AudioRig::kRate;
        qInfo("largest sample step %.4f (tone alone %.4f)", maxStep, natural);
        QVERIFY2(maxStep < natural * 1.1, qPrintable(QString::number(maxStep)));
    }

    void globalTapLowersEverythingButTheExcludedApp() {
        AudioRig rig;
        rig.record();
        // Left alone: 440 Hz; lowered: 1000 Hz. Told apart by playing one at a time.
        QProcess* kept = rig.play(rig.tone(440));
        QProcess* other = rig.play(rig.tone(1000));
        const AudioObjectID keptObject = AudioRig::playingObject(*hw_, kept);
        QVERIFY(keptObject != 0 && AudioRig::playingObject(*hw_, other) != 0);

        AppVolumeTap tap(*hw_, {keptObject}, output(), true, 0.0f);
        tap.start();
        QVERIFY(AudioRig::waitHeard(tap));
        const double both = rig.levelAhead();
        QVERIFY2(std::abs(both - AudioRig::kFullRms) < 0.01, qPrintable(QString::number(both)));
        kept->kill();
        kept->waitForFinished();
        const double lowered = rig.waitLevel([](double l) { return l < 1e-4; });
        QVERIFY2(lowered < 1e-4, qPrintable(QString::number(lowered)));

        // A stream opened later joins the global tap.
        QProcess* late = rig.play(rig.tone(660));
        QVERIFY(AudioRig::playingObject(*hw_, late) != 0);
        const double lateLevel = rig.levelAhead(300, 200);
        QVERIFY2(lateLevel < 1e-4, qPrintable(QString::number(lateLevel)));

        tap.stop();
        const double back = rig.waitLevel([](double l) { return l > 0.45; });
        QVERIFY2(back > 0.45, qPrintable(QString::number(back)));  // two full tones
    }

    // A scene's global tap lives on while nothing plays. Started with the speakers at rest, it
    // mutes the first player from the first level measured; once nothing plays again the
    // speakers suspend, as the session manager suspends an idle sink, though the tap is there.
    void globalTapAtRestLetsTheSpeakersSuspend() {
        QTRY_COMPARE_WITH_TIMEOUT(speakers(), QString("SUSPENDED"), 12000);
        AppVolumeTap tap(*hw_, {}, output(), true, 0.0f);
        tap.start();
        QTest::qWait(2500);  // longer than the server is given to set a tap up
        {
            AudioRig rig;
            rig.record();
            QProcess* player = rig.play(rig.tone(660));
            QVERIFY(AudioRig::playingObject(*hw_, player) != 0);
            const double level = rig.levelAhead(300, 200);
            QVERIFY2(level < 1e-4, qPrintable(QString::number(level)));
            QVERIFY(AudioRig::waitHeard(tap));
        }  // the player and the recorder go
        QTRY_COMPARE_WITH_TIMEOUT(speakers(), QString("SUSPENDED"), 12000);
    }

    // A muted app that pauses keeps its stream and its tap: the speakers suspend all the same,
    // and when it plays again it is muted from the first level measured.
    void pausedAppLetsTheSpeakersSuspend() {
        AudioRig rig;
        QProcess* app = rig.start(qEnvironmentVariable("LK_PAUSING_PLAYER"), {});
        QVERIFY(app);
        const AudioObjectID object = AudioRig::playingObject(*hw_, app);
        QVERIFY(object != 0);
        AppVolumeTap tap(*hw_, {object}, output(), false, 0.0f);
        tap.start();
        QVERIFY(AudioRig::waitHeard(tap));
        QCOMPARE(speakers(), QString("RUNNING"));
        ::kill(pid_t(app->processId()), SIGUSR1);  // pause
        QTRY_COMPARE_WITH_TIMEOUT(speakers(), QString("SUSPENDED"), 12000);
        QVERIFY(AudioRig::processOf(*hw_, app->processId()));  // its stream is still there

        rig.record();
        ::kill(pid_t(app->processId()), SIGUSR1);  // play
        QTRY_VERIFY(AudioRig::playingObject(*hw_, app) == object);
        const double level = rig.levelAhead(300, 200);
        QVERIFY2(level < 1e-4, qPrintable(QString::number(level)));
    }

    // A second paplay that names the first one's pid as its own stands for the tapped
    // process opening another stream; a third, plain one must stay untouched.
    void streamOpenedLaterJoinsItsTap() {
        AudioRig rig;
        rig.record();
        QProcess* first = rig.play(rig.tone(440));
        const AudioObjectID object = AudioRig::playingObject(*hw_, first);
        QVERIFY(object != 0);
        AppVolumeTap tap(*hw_, {object}, output(), false, 0.25f);
        tap.start();
        QVERIFY(AudioRig::waitHeard(tap));
        QProcess* later = rig.play(
            rig.tone(660), {},
            {QStringLiteral("PULSE_PROP=application.process.id=%1").arg(first->processId())});
        QVERIFY(later);
        QVERIFY(AudioRig::waitProcesses(*hw_, [&](const QList<AudioProcess>& list) {
            return std::none_of(list.begin(), list.end(),
                                [&](const AudioProcess& p) { return p.pid == later->processId(); });
        }));
        first->kill();
        first->waitForFinished();
        const double level =
            rig.waitLevel([](double l) { return std::abs(l - AudioRig::kFullRms * 0.25) < 0.005; });
        qInfo("later stream of the tapped process: %.4f", level);
        QByteArray why;
        QVERIFY2(cleanSecond(rig, why), why.constData());
        QVERIFY2(std::abs(AudioRig::dB(level / AudioRig::kFullRms) - AudioRig::dB(0.25)) <= 0.5,
                 qPrintable(QString::number(level)));

        QProcess* stranger = rig.play(rig.tone(880));
        QVERIFY(AudioRig::playingObject(*hw_, stranger) != 0);
        // 0.25 of one tone and all of another
        const double both = rig.waitLevel([](double l) { return l > 0.36; });
        QVERIFY2(std::abs(both - std::hypot(AudioRig::kFullRms, AudioRig::kFullRms * 0.25)) < 0.01,
                 qPrintable(QString::number(both)));
    }

    // Every tap runs in the one filter node of ours and plays through the same output port per
    // sink channel: a tap that goes leaves another tap's level alone, and the next one plays
    // its own app only.
    void tapsComeAndGoWithoutTouchingEachOther() {
        constexpr double kFull = AudioRig::kFullRms;
        AudioRig rig;
        rig.record();
        QProcess* first = rig.play(rig.tone(440));
        QProcess* second = rig.play(rig.tone(1000));
        const AudioObjectID a = AudioRig::playingObject(*hw_, first);
        const AudioObjectID b = AudioRig::playingObject(*hw_, second);
        QVERIFY(a != 0 && b != 0);
        AppVolumeTap kept(*hw_, {a}, output(), false, 0.25f);
        kept.start();
        QVERIFY(AudioRig::waitHeard(kept));
        {
            AppVolumeTap going(*hw_, {b}, output(), false, 0.5f);
            going.start();
            QVERIFY(AudioRig::waitHeard(going));
            const double both = rig.levelAhead();
            QVERIFY2(std::abs(both - std::hypot(kFull * 0.25, kFull * 0.5)) < 0.01,
                     qPrintable(QString::number(both)));
            QCOMPARE(AudioRig::ourOutputsAndLinks(), std::pair(2, 2));  // the speakers are stereo
        }
        // The second tap's sink and ports go after a while; the first plays on meanwhile.
        double worst = 0;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < PipeWireAudioHardware::kLingerMs + 1500) {
            const auto meter = hw_->outputLevel(a);
            QVERIFY(meter.has_value());
            worst = std::max(worst, std::abs(double(*meter) - kFull * 0.25));
            QTest::qWait(10);
        }
        QVERIFY2(worst < 0.01, qPrintable(QString::number(worst)));
        const double after = rig.levelAhead();
        QVERIFY2(std::abs(after - std::hypot(kFull * 0.25, kFull)) < 0.01,
                 qPrintable(QString::number(after)));

        AppVolumeTap next(*hw_, {b}, output(), false, 0.0f);
        next.start();
        QVERIFY(AudioRig::waitHeard(next));
        const double only = rig.levelAhead();
        QVERIFY2(std::abs(only - kFull * 0.25) < 0.01, qPrintable(QString::number(only)));
        QCOMPARE(AudioRig::ourOutputsAndLinks(), std::pair(2, 2));
    }

    void unmovableStreamFailsTheTapAndKeepsPlaying() {
        AudioRig rig;
        rig.record();
        QProcess* app =
            rig.play(rig.tone(), {QStringLiteral("--property=node.dont-reconnect=true")});
        const AudioObjectID object = AudioRig::playingObject(*hw_, app);
        QVERIFY(object != 0);
        AppVolumeTap tap(*hw_, {object}, output(), false, 0.0f);
        OSStatus status = 0;
        try {
            tap.start();
        } catch (const AudioError& e) {
            status = e.status();
            QCOMPARE(e.operation(), QStringLiteral("start aggregate device"));
        }
        QVERIFY(status != 0);
        tap.stop();
        const double level = rig.levelAhead();
        QVERIFY2(std::abs(level - AudioRig::kFullRms) < 0.01, qPrintable(QString::number(level)));
        QVERIFY(app->state() == QProcess::Running);
    }

    // Figures: the added latency (onsets of a pulse train before and after the tap) and the
    // gap while a tap at full gain starts (the longest silent run in a tone).
    void measureLatencyAndStartGap_data() {
        QTest::addColumn<int>("quantum");
        QTest::newRow("quantum 256") << 256;
        QTest::newRow("quantum 1024") << 1024;
    }
    void measureLatencyAndStartGap() {
        QFETCH(int, quantum);
        AudioRig::run(QStringLiteral("pw-metadata"),
                      {QStringLiteral("-n"), QStringLiteral("settings"), QStringLiteral("0"),
                       QStringLiteral("clock.force-quantum"), QString::number(quantum)});
        AudioRig rig;
        rig.record();
        QProcess* app = rig.play(rig.pulses());
        const AudioObjectID object = AudioRig::playingObject(*hw_, app);
        QVERIFY(object != 0);
        QTest::qWait(400);
        const qint64 beforeFrom = rig.frames();
        QVERIFY(rig.waitFrames(beforeFrom + AudioRig::kRate, 3000));
        AppVolumeTap tap(*hw_, {object}, output(), false, 1.0f);
        tap.start();
        QVERIFY(AudioRig::waitHeard(tap));
        const qint64 afterFrom = rig.frames() + AudioRig::kRate / 5;
        QVERIFY(rig.waitFrames(afterFrom + AudioRig::kRate, 3000));
        auto phase = [&](qint64 from) {
            const auto s = rig.samples(from, from + AudioRig::kRate);
            std::vector<qint64> onsets;
            qint64 quiet = 0;
            for (std::size_t i = 0; i < s.size(); i += AudioRig::kChannels) {
                if (std::abs(s[i]) > 0.05f) {
                    if (quiet > AudioRig::kRate / 50) {
                        onsets.push_back((from + qint64(i / AudioRig::kChannels)) % 4800);
                    }
                    quiet = 0;
                } else {
                    ++quiet;
                }
            }
            return onsets.empty() ? -1 : onsets.front();
        };
        const qint64 before = phase(beforeFrom);
        const qint64 after = phase(afterFrom);
        QVERIFY(before >= 0 && after >= 0);
        // Pulses repeat every 4800 frames: the shift is taken within half that, either way (a
        // tap may also take a quantum off the way the stream played before).
        const qint64 added = ((after - before) % 4800 + 4800 + 2400) % 4800 - 2400;
        qInfo("FIGURE added latency at quantum %d: %lld frames = %.2f quanta = %.2f ms", quantum,
              added, double(added) / quantum, added * 1000.0 / AudioRig::kRate);
        QVERIFY(added <= 2 * quantum);
        tap.stop();
        app->kill();
        app->waitForFinished();

        QProcess* tone = rig.play(rig.tone());
        const AudioObjectID toneObject = AudioRig::playingObject(*hw_, tone);
        QVERIFY(rig.waitLevel([](double l) { return l > 0.3; }) > 0.3);
        const qint64 from = rig.frames();
        AppVolumeTap second(*hw_, {toneObject}, output(), false, 1.0f);
        second.start();
        QVERIFY(rig.waitFrames(rig.frames() + AudioRig::kRate / 2, 3000));
        const auto s = rig.samples(from, rig.frames());
        qint64 run = 0, longest = 0;
        for (std::size_t i = 0; i < s.size(); i += AudioRig::kChannels) {
            run = std::abs(s[i]) < 1e-3f ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        qInfo("FIGURE tap start gap at quantum %d: %lld frames = %.2f ms", quantum, longest,
              longest * 1000.0 / AudioRig::kRate);
        QVERIFY(longest * 1000 / AudioRig::kRate <= 60);
        second.stop();
        AudioRig::run(QStringLiteral("pw-metadata"),
                      {QStringLiteral("-n"), QStringLiteral("settings"), QStringLiteral("0"),
                       QStringLiteral("clock.force-quantum"), QStringLiteral("0")});
    }
};

QTEST_GUILESS_MAIN(TestPipeWireTap)
#include "tst_pipewire_tap.moc"
