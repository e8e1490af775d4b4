// Taps of apps that play on a sink that is not the default one, against a real PipeWire: a
// tapped stream is heard at the tap's gain on its own sink and nowhere else, and stays there
// once the tap stops.
#include <unistd.h>
#include <QtTest>

#include "AudioRig.h"
#include "audio/AppVolumeTap.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;
using lk::test::AudioRig;

namespace {

const QString kSecondSink = QStringLiteral("headphones");

bool near(double level, double expected) {
    if (expected == 0) {
        return level < 1e-4;
    }
    return level > 0 && std::abs(AudioRig::dB(level / expected)) <= 0.5;
}

QString describe(double speakers, double headphones) {
    return QStringLiteral("speakers %1, headphones %2").arg(speakers).arg(headphones);
}

}  // namespace

class TestPipeWireTapSinks : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PipeWireAudioHardware> hw_;

    AudioObjectID output() {
        return AudioObject(*hw_, kAudioObjectSystemObject).defaultOutputDevice();
    }
    // As the store replaces a tap when the output moves: the new one starts, then the old stops.
    void retapOnTheOutput(std::unique_ptr<AppVolumeTap>& tap, AudioObjectID object) {
        auto next = std::make_unique<AppVolumeTap>(*hw_, std::set{object}, output(), false, 0.25f);
        next->start();
        tap->stop();
        tap = std::move(next);
    }

    // Waits until both sinks play what they should; the last levels otherwise.
    static bool levelsReach(AudioRig& speakers, AudioRig& headphones, double onSpeakers,
                            double onHeadphones, QString& seen) {
        QElapsedTimer t;
        t.start();
        double s = -1;
        double h = -1;
        do {
            s = speakers.levelAhead(0, 200);
            h = headphones.levelAhead(0, 200);
            if (near(s, onSpeakers) && near(h, onHeadphones)) {
                seen = describe(s, h);
                return true;
            }
        } while (t.elapsed() < 4000);
        seen = describe(s, h);
        return false;
    }

    // After the taps stopped: both apps at their own level, once our nodes are gone as well.
    static bool bothBackAtFull(AudioRig& speakers, AudioRig& headphones) {
        QString seen;
        for (bool gone : {false, true}) {
            if (gone &&
                !QTest::qWaitFor(
                    [] { return !AudioRig::nodes().contains(QStringLiteral("larkspindle")); },
                    PipeWireAudioHardware::kLingerMs + 3000)) {
                qWarning("our nodes are still there");
                return false;
            }
            if (!levelsReach(speakers, headphones, AudioRig::kFullRms, AudioRig::kFullRms, seen)) {
                qWarning("%s", qPrintable(seen));
                return false;
            }
        }
        return true;
    }

    // The sink input with the property line `property`: a pulse client's carries its pid, a
    // native one's only its client's id, so that one is found by what it plays.
    static QString sinkInputWith(const QString& property) {
        const QString list = AudioRig::output(QStringLiteral("pactl"), {"list", "sink-inputs"});
        QString index;
        for (const QString& line : list.split(u'\n')) {
            if (line.startsWith(QLatin1String("Sink Input #"))) {
                index = line.mid(12).trimmed();
            } else if (line.trimmed() == property) {
                return index;
            }
        }
        return {};
    }
    // The sink-input index pactl gives the only stream of `pid`.
    static QString sinkInputOf(qint64 pid) {
        return sinkInputWith(QStringLiteral("application.process.id = \"%1\"").arg(pid));
    }

    // Players of both kinds: a pulse client (its stream made in pipewire-pulse) and a native
    // one (its stream made by libpipewire in its own process).
    static void playerRows() {
        QTest::addColumn<bool>("native");
        QTest::newRow("pulse client") << false;
        QTest::newRow("native client") << true;
    }
    static QProcess* play(AudioRig& rig, bool native, const QString& tone, const QString& sink) {
        return native ? rig.start(QStringLiteral("pw-play"), {"--target", sink, tone})
                      : rig.play(tone, {"-d", sink});
    }

private slots:
    void initTestCase() {
        // A second output, the way a user's headphones sit beside the default speakers.
        if (!AudioRig::output(QStringLiteral("pactl"), {"list", "short", "sinks"})
                 .contains(kSecondSink)) {
            AudioRig::run(QStringLiteral("pactl"),
                          {"load-module", "module-null-sink", "sink_name=" + kSecondSink,
                           "rate=48000", "channels=2"});
        }
        QTRY_VERIFY_WITH_TIMEOUT(AudioRig::nodes().contains(kSecondSink), 3000);
    }
    void init() {
        hw_ = std::make_unique<PipeWireAudioHardware>(::getpid());
        QVERIFY(hw_->waitForConnection(std::chrono::seconds(5)));
    }
    void cleanup() { hw_.reset(); }

    void appOnTheSecondSinkIsLoweredThere_data() {
        QTest::addColumn<bool>("movedByTheUser");
        QTest::newRow("opened on it") << false;
        QTest::newRow("moved there while playing") << true;
    }
    void appOnTheSecondSinkIsLoweredThere() {
        QFETCH(bool, movedByTheUser);
        AudioRig speakers;
        AudioRig headphones;
        speakers.record();
        headphones.record(QStringLiteral("parec"), kSecondSink + QStringLiteral(".monitor"));
        const QStringList device = movedByTheUser ? QStringList{} : QStringList{"-d", kSecondSink};
        QProcess* app = speakers.play(speakers.tone(), device);
        const AudioObjectID object = AudioRig::playingObject(*hw_, app);
        QVERIFY(object != 0);
        if (movedByTheUser) {
            QString input;
            QTRY_VERIFY((input = sinkInputOf(app->processId())) != QString());
            AudioRig::run(QStringLiteral("pactl"), {"move-sink-input", input, kSecondSink});
        }
        QString seen;
        QVERIFY2(levelsReach(speakers, headphones, 0, AudioRig::kFullRms, seen), qPrintable(seen));

        AppVolumeTap tap(*hw_, {object}, output(), false, 0.25f);
        tap.start();
        QVERIFY(AudioRig::waitHeard(tap));
        QVERIFY2(levelsReach(speakers, headphones, 0, AudioRig::kFullRms * 0.25, seen),
                 qPrintable(seen));
        qInfo("tapped at 0.25: %s", qPrintable(seen));
        QCOMPARE(headphones.dropoutsAhead(), 0);

        tap.stop();
        QVERIFY2(levelsReach(speakers, headphones, 0, AudioRig::kFullRms, seen), qPrintable(seen));
        // Once our nodes are gone it still plays there: the session manager sent it home.
        QTRY_VERIFY_WITH_TIMEOUT(!AudioRig::nodes().contains(QStringLiteral("larkspindle")),
                                 PipeWireAudioHardware::kLingerMs + 3000);
        QVERIFY2(levelsReach(speakers, headphones, 0, AudioRig::kFullRms, seen), qPrintable(seen));
        QVERIFY(app->state() == QProcess::Running);
    }

    // One app on each sink, lowered by one tap for both, by a tap each, or by the global tap:
    // each is heard at its gain on its own sink only.
    void twoAppsOnTwoSinksStayOnTheirOwn_data() {
        QTest::addColumn<QString>("taps");
        QTest::addColumn<float>("speakersGain");
        QTest::addColumn<float>("headphonesGain");
        QTest::addColumn<bool>("native");
        for (bool native : {false, true}) {
            const char* kind = native ? "native clients" : "pulse clients";
            QTest::addRow("one tap for both, %s", kind) << "one" << 0.25f << 0.25f << native;
            QTest::addRow("a tap each, %s", kind) << "each" << 0.5f << 0.25f << native;
            QTest::addRow("the global tap, %s", kind) << "global" << 0.25f << 0.25f << native;
        }
    }
    void twoAppsOnTwoSinksStayOnTheirOwn() {
        QFETCH(QString, taps);
        QFETCH(float, speakersGain);
        QFETCH(float, headphonesGain);
        QFETCH(bool, native);
        AudioRig speakers;
        AudioRig headphones;
        speakers.record();
        headphones.record(QStringLiteral("parec"), kSecondSink + QStringLiteral(".monitor"));
        // Named, as the session manager may remember the other sink for paplay from a user's
        // move.
        QProcess* onSpeakers =
            play(speakers, native, speakers.tone(440), QStringLiteral("speakers"));
        QProcess* onHeadphones = play(speakers, native, speakers.tone(660), kSecondSink);
        const AudioObjectID a = AudioRig::playingObject(*hw_, onSpeakers);
        const AudioObjectID b = AudioRig::playingObject(*hw_, onHeadphones);
        QVERIFY(a != 0 && b != 0);
        QString seen;
        QVERIFY2(levelsReach(speakers, headphones, AudioRig::kFullRms, AudioRig::kFullRms, seen),
                 qPrintable(seen));

        std::vector<std::unique_ptr<AppVolumeTap>> started;
        if (taps == QLatin1String("one")) {
            started.push_back(
                std::make_unique<AppVolumeTap>(*hw_, std::set{a, b}, output(), false, 0.25f));
        } else if (taps == QLatin1String("each")) {
            started.push_back(
                std::make_unique<AppVolumeTap>(*hw_, std::set{a}, output(), false, speakersGain));
            started.push_back(
                std::make_unique<AppVolumeTap>(*hw_, std::set{b}, output(), false, headphonesGain));
        } else {
            started.push_back(std::make_unique<AppVolumeTap>(*hw_, std::set<AudioObjectID>{},
                                                             output(), true, 0.25f));
        }
        for (auto& tap : started) {
            tap->start();
            QVERIFY(AudioRig::waitHeard(*tap));
        }
        QVERIFY2(levelsReach(speakers, headphones, AudioRig::kFullRms * speakersGain,
                             AudioRig::kFullRms * headphonesGain, seen),
                 qPrintable(seen));
        qInfo("%s: %s", qPrintable(taps), qPrintable(seen));

        for (auto& tap : started) {
            tap->stop();
        }
        QVERIFY(bothBackAtFull(speakers, headphones));
    }

    // An app that starts on the other sink while the global tap runs, which had no stream
    // there when it started: the tap grows a leg for that sink, and the app is lowered there,
    // not played on the default sink.
    void streamOnASinkTheRunningTapHasNoLegForIsLoweredThere_data() { playerRows(); }
    void streamOnASinkTheRunningTapHasNoLegForIsLoweredThere() {
        QFETCH(bool, native);
        AudioRig speakers;
        AudioRig headphones;
        speakers.record();
        headphones.record(QStringLiteral("parec"), kSecondSink + QStringLiteral(".monitor"));
        QProcess* first = play(speakers, native, speakers.tone(440), QStringLiteral("speakers"));
        QVERIFY(AudioRig::playingObject(*hw_, first) != 0);
        QString seen;
        QVERIFY2(levelsReach(speakers, headphones, AudioRig::kFullRms, 0, seen), qPrintable(seen));

        AppVolumeTap tap(*hw_, {}, output(), true, 0.25f);
        tap.start();
        QVERIFY(AudioRig::waitHeard(tap));
        QVERIFY2(levelsReach(speakers, headphones, AudioRig::kFullRms * 0.25, 0, seen),
                 qPrintable(seen));

        QProcess* later = play(speakers, native, speakers.tone(660), kSecondSink);
        QVERIFY(AudioRig::playingObject(*hw_, later) != 0);
        QVERIFY2(levelsReach(speakers, headphones, AudioRig::kFullRms * 0.25,
                             AudioRig::kFullRms * 0.25, seen),
                 qPrintable(seen));
        qInfo("after the new app: %s", qPrintable(seen));
        QCOMPARE(headphones.dropoutsAhead(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(later->state(), QProcess::Running);

        tap.stop();
        QVERIFY(bothBackAtFull(speakers, headphones));
    }

    // The user sends a lowered app to the other sink while it is tapped: it is never heard at
    // its own level on the way, and it plays where the user put it once the tap stops. A native
    // player lives through it as a pulse client does.
    void appMovedByTheUserWhileTappedKeepsItsGainAndStaysMoved_data() { playerRows(); }
    void appMovedByTheUserWhileTappedKeepsItsGainAndStaysMoved() {
        QFETCH(bool, native);
        AudioRig speakers;
        AudioRig headphones;
        speakers.record();
        headphones.record(QStringLiteral("parec"), kSecondSink + QStringLiteral(".monitor"));
        const QString tone = speakers.tone();
        QProcess* app = play(speakers, native, tone, QStringLiteral("speakers"));
        const AudioObjectID object = AudioRig::playingObject(*hw_, app);
        QVERIFY(object != 0);
        QString seen;
        QVERIFY2(levelsReach(speakers, headphones, AudioRig::kFullRms, 0, seen), qPrintable(seen));

        AppVolumeTap tap(*hw_, {object}, output(), false, 0.25f);
        tap.start();
        QVERIFY(AudioRig::waitHeard(tap));
        QVERIFY2(levelsReach(speakers, headphones, AudioRig::kFullRms * 0.25, 0, seen),
                 qPrintable(seen));

        const QString property =
            native ? QStringLiteral("media.filename = \"%1\"").arg(tone)
                   : QStringLiteral("application.process.id = \"%1\"").arg(app->processId());
        QString input;
        QTRY_VERIFY((input = sinkInputWith(property)) != QString());
        AudioRig::run(QStringLiteral("pactl"), {"move-sink-input", input, kSecondSink});
        // Two seconds at the tap's gain on one sink and nothing on the other, however the move
        // went.
        QElapsedTimer t;
        t.start();
        QTest::qWait(300);
        while (t.elapsed() < 2300) {
            const double s = speakers.levelAhead(0, 100);
            const double h = headphones.levelAhead(0, 100);
            const bool onSpeakers = near(s, AudioRig::kFullRms * 0.25) && near(h, 0);
            const bool onHeadphones = near(h, AudioRig::kFullRms * 0.25) && near(s, 0);
            QVERIFY2(onSpeakers || onHeadphones, qPrintable(describe(s, h)));
            seen = describe(s, h);
        }
        qInfo("moved while tapped: %s", qPrintable(seen));
        QCOMPARE(app->state(), QProcess::Running);

        tap.stop();
        QVERIFY2(levelsReach(speakers, headphones, 0, AudioRig::kFullRms, seen), qPrintable(seen));
        QTRY_VERIFY_WITH_TIMEOUT(!AudioRig::nodes().contains(QStringLiteral("larkspindle")),
                                 PipeWireAudioHardware::kLingerMs + 3000);
        QVERIFY2(levelsReach(speakers, headphones, 0, AudioRig::kFullRms, seen), qPrintable(seen));
    }

    // The sink a lowered app plays on goes while it plays, as a headset that is unplugged: the
    // session manager sends the app to the speakers, and it is heard there at the tap's gain,
    // never at its own level; after the tap it plays there. When the headset was the default
    // output, a tap on the new default takes over from the old, as the store does.
    void sinkThatGoesLeavesTheAppAtItsGain_data() {
        QTest::addColumn<bool>("native");
        QTest::addColumn<bool>("wasDefault");
        for (bool native : {false, true}) {
            const char* kind = native ? "native client" : "pulse client";
            QTest::addRow("the default output, %s", kind) << native << true;
            QTest::addRow("another sink, %s", kind) << native << false;
        }
    }
    void sinkThatGoesLeavesTheAppAtItsGain() {
        QFETCH(bool, native);
        QFETCH(bool, wasDefault);
        AudioRig::Headset headset;
        QVERIFY(headset.plug(wasDefault));
        QTRY_VERIFY(output() != 0);
        AudioRig speakers;
        speakers.record(QStringLiteral("parec"), QStringLiteral("speakers.monitor"), true);
        const QString tone = speakers.tone(440, 60);
        QProcess* app = nullptr;
        if (wasDefault) {
            app = native
                      ? speakers.start(QStringLiteral("pw-play"), {"--media-role=unplugged", tone})
                      : speakers.play(tone, {"--client-name=unplugged"});
        } else {
            app = play(speakers, native, tone, AudioRig::Headset::kName);
        }
        const AudioObjectID object = AudioRig::playingObject(*hw_, app);
        QVERIFY(object != 0);
        auto tap = std::make_unique<AppVolumeTap>(*hw_, std::set{object}, output(), false, 0.25f);
        tap->start();
        QVERIFY(AudioRig::waitHeard(*tap));

        const AudioObjectID before = output();
        const qint64 mark = speakers.frames();
        headset.unplug();
        if (wasDefault) {
            QTRY_VERIFY(output() != before && output() != 0);
            retapOnTheOutput(tap, object);
        }
        const double quarter = AudioRig::kFullRms * 0.25;
        double level = speakers.waitLevel([&](double l) { return near(l, quarter); }, 4000);
        QVERIFY2(near(level, quarter), qPrintable(QString::number(level)));
        const double loudest = speakers.loudestSince(mark);
        QVERIFY2(loudest < AudioRig::kFullRms * 0.5, qPrintable(QString::number(loudest)));
        QCOMPARE(app->state(), QProcess::Running);

        tap->stop();
        level = speakers.waitLevel([](double l) { return near(l, AudioRig::kFullRms); });
        QVERIFY2(near(level, AudioRig::kFullRms), qPrintable(QString::number(level)));
        QCOMPARE(app->state(), QProcess::Running);
    }

    // The default output moves to the other sink and back, a few seconds apart as a user's
    // changes are, and each time a tap on the new output takes the app over from the one on
    // the old, as the store does: the app is heard at its gain where the output now is, and
    // the node plays through the same ports each time instead of gaining new ones (a released
    // output keeps its buffers while the node runs). The other sink is idle until the output
    // moves there, and something records what the computer plays that the session manager
    // moves with the output, as a screen recorder's desktop audio is: a native player whose
    // links changed while it moved to another driver stalled there for good.
    void tapHandedOverAsTheOutputMovesKeepsItsGainAndItsPorts_data() { playerRows(); }
    void tapHandedOverAsTheOutputMovesKeepsItsGainAndItsPorts() {
        QFETCH(bool, native);
        AudioRig speakers;
        AudioRig desktopAudio;
        speakers.record(QStringLiteral("parec"), QStringLiteral("speakers.monitor"), true);
        desktopAudio.record(QStringLiteral("parec"), kSecondSink + QStringLiteral(".monitor"));
        // A name of its own: the session manager remembers where the user sent a player
        // before, and such an app stays there whatever the default. It remembers pw-play by
        // its media role, paplay by its name.
        const QString tone = speakers.tone(440, 60);
        QProcess* app =
            native ? speakers.start(QStringLiteral("pw-play"), {"--media-role=handed-over", tone})
                   : speakers.play(tone, {"--client-name=handed-over"});
        const AudioObjectID object = AudioRig::playingObject(*hw_, app);
        QVERIFY(object != 0);
        auto tap = std::make_unique<AppVolumeTap>(*hw_, std::set{object}, output(), false, 0.25f);
        tap->start();
        QVERIFY(AudioRig::waitHeard(*tap));
        const auto restoreDefault = qScopeGuard([] {
            AudioRig::run(QStringLiteral("pactl"), {"set-default-sink", "speakers"});
        });
        QString seen;
        for (int round = 0; round < 6; ++round) {
            const bool toHeadphones = round % 2 == 0;
            const AudioObjectID before = output();
            const qint64 mark = desktopAudio.frames();
            AudioRig::run(QStringLiteral("pactl"),
                          {"set-default-sink", toHeadphones ? kSecondSink : "speakers"});
            QTRY_VERIFY(output() != before);
            QElapsedTimer handOver;
            handOver.start();
            retapOnTheOutput(tap, object);
            const std::optional<qint64> heard = AudioRig::heardAfter(*tap, handOver);
            QVERIFY2(heard, qPrintable(QStringLiteral("round %1").arg(round)));
            qInfo("FIGURE hand-over to the %s heard after %lld ms",
                  toHeadphones ? "headphones" : "speakers", *heard);
            const double quarter = AudioRig::kFullRms * 0.25;
            if (toHeadphones) {
                // Listened to only now: a recorder from the start would keep the sink busy.
                AudioRig headphones;
                headphones.record(QStringLiteral("parec"), kSecondSink + QStringLiteral(".monitor"),
                                  true);
                QVERIFY2(levelsReach(speakers, headphones, 0, quarter, seen),
                         qPrintable(QStringLiteral("round %1: %2").arg(round).arg(seen)));
            } else {
                const double level = speakers.waitLevel([&](double l) { return near(l, quarter); });
                QVERIFY2(near(level, quarter),
                         qPrintable(QStringLiteral("round %1: speakers %2").arg(round).arg(level)));
            }
            // Never at its own level on the way: what the output device played meanwhile.
            const double loudest = desktopAudio.loudestSince(mark);
            QVERIFY2(loudest < AudioRig::kFullRms * 0.5,
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(loudest)));
            // The old output's tap is gone before the next change.
            QTest::qWait(PipeWireAudioHardware::kLingerMs + 500);
        }
        // Two ports to each sink, linked only to the one the output is on.
        QTRY_COMPARE(AudioRig::ourOutputsAndLinks(), std::pair(4, 2));
        QCOMPARE(app->state(), QProcess::Running);
        tap->stop();
    }
};

QTEST_GUILESS_MAIN(TestPipeWireTapSinks)
#include "tst_pipewire_tap_sinks.moc"
