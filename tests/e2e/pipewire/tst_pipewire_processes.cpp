// Process objects, the default output device and the two listeners against a real PipeWire.
#include <unistd.h>
#include <QtTest>

#include "AudioRig.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;
using lk::test::AudioRig;
using lk::test::OwnPidOnly;

// Starts real client programs, then polls the process list or counts listener calls until the
// hardware object shows what they did. The graph changes on its own time, so the tests wait with a
// limit after an action instead of reading once. Each test gets a fresh hardware object in hw_,
// connected before the test body runs. The sound server outlives the tests, so a changed default
// sink has to be put back.
class TestPipeWireProcesses : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PipeWireAudioHardware> hw_;

private slots:
    void init() {
        hw_ = std::make_unique<PipeWireAudioHardware>(::getpid());
        QVERIFY(hw_->waitForConnection(std::chrono::seconds(5)));
    }
    void cleanup() { hw_.reset(); }

    void playingAndRecordingClientsHaveTheirFlags() {
        AudioRig rig;
        QProcess* a = rig.play(rig.tone(440));
        QProcess* b = rig.play(rig.tone(660));
        QProcess* mic = rig.start(QStringLiteral("parec"),
                                  {QStringLiteral("--raw"), QStringLiteral("-d"),
                                   QStringLiteral("microphone"), QStringLiteral("/dev/null")});
        // Recording desktop audio is not using the microphone.
        QProcess* desktop =
            rig.start(QStringLiteral("parec"),
                      {QStringLiteral("--raw"), QStringLiteral("-d"),
                       QStringLiteral("speakers.monitor"), QStringLiteral("/dev/null")});
        QVERIFY(a && b && mic && desktop);
        // Folds one client's entry into a short text that can be compared and printed: a player
        // gives "out", a microphone recorder "-+in", a client with neither flag "-", and a pid
        // that is not listed "absent".
        auto flags = [](const QList<AudioProcess>& list, QProcess* p) {
            for (const auto& entry : list) {
                if (entry.pid == p->processId()) {
                    return QString(entry.isPlaying ? "out" : "-") +
                           (entry.isUsingInput ? "+in" : "");
                }
            }
            return QStringLiteral("absent");
        };
        QList<AudioProcess> last;
        // Each poll copies the list into last, so a timeout can print the flags seen at the end,
        // and the id checks below work on the very list that matched.
        const bool settled = AudioRig::waitProcesses(*hw_, [&](const QList<AudioProcess>& list) {
            last = list;
            return flags(list, a) == "out" && flags(list, b) == "out" &&
                   flags(list, mic) == "-+in" && flags(list, desktop) == "-";
        });
        QVERIFY2(settled, qPrintable(QStringLiteral("a %1 b %2 mic %3 desktop %4")
                                         .arg(flags(last, a), flags(last, b), flags(last, mic),
                                              flags(last, desktop))));

        // Ids: distinct, never 0 or the system object, each pid read back.
        QSet<AudioObjectID> ids;
        for (const auto& p : last) {
            QVERIFY(p.objectID > kAudioObjectSystemObject);
            QVERIFY(p.pid > 0 && p.pid != ::getpid());
            ids.insert(p.objectID);
            QVERIFY(!p.bundleID.has_value());  // paplay names no application.id
        }
        // The set drops duplicates, so two clients sharing an id would make it smaller than the
        // list.
        QCOMPARE(ids.size(), last.size());

        // Stable while the client lives; a new client never gets an old id.
        const auto before = AudioRig::processOf(*hw_, a->processId());
        a->kill();
        a->waitForFinished();
        QVERIFY(AudioRig::waitProcesses(
            *hw_, [&](const QList<AudioProcess>& list) { return flags(list, a) == "absent"; }));
        // The expected id is b's entry in the snapshot taken while a was still alive, so losing
        // one client must not renumber another.
        QCOMPARE(AudioRig::processOf(*hw_, b->processId())->objectID, [&] {
            for (const auto& p : last) {
                if (p.pid == b->processId())
                    return p.objectID;
            }
            return AudioObjectID(0);
        }());
        QProcess* c = rig.play(rig.tone(880));
        QVERIFY(AudioRig::waitProcesses(
            *hw_, [&](const QList<AudioProcess>& list) { return flags(list, c) == "out"; }));
        // ids still holds the four ids of the first snapshot, the killed client's among them, so
        // handing that one out again fails here.
        QVERIFY(!ids.contains(AudioRig::processOf(*hw_, c->processId())->objectID));
        QVERIFY(before.has_value());
    }

    void ownProcessIsFoundThroughItsPid() {
        OwnPidOnly info;
        const auto own = AudioProcess::ownObjectID(*hw_, info);
        QVERIFY(own.has_value());
        // The pid is read back from the object it led to, which checks the translation in both
        // directions. The -1 can never equal getpid().
        AudioObject process(*hw_, *own);
        QCOMPARE(process.read<std::int32_t>(audio::kProcessPID, -1), ::getpid());
        // An unknown pid translates to no object.
        AudioObjectID none = 1234;
        std::uint32_t size = sizeof(none);
        // 2147483632, far above the 4194304 that Linux allows as its pid limit, yet still positive
        // in 32 bits.
        const std::int32_t pid = 0x7ffffff0;
        // Finding nothing is not an error: the status stays kNoError and the answer is in the
        // value. Because none starts at 1234, reading kAudioObjectUnknown afterwards proves that
        // the call wrote it.
        QCOMPARE(hw_->getPropertyData(kAudioObjectSystemObject,
                                      PropertyAddress{audio::kTranslatePIDToProcessObject},
                                      sizeof(pid), &pid, size, &none),
                 audio::kNoError);
        QCOMPARE(none, kAudioObjectUnknown);
    }

    void defaultOutputIsTheDefaultSink() {
        const AudioObject system = AudioObject::system(*hw_);
        const AudioObject device(*hw_, system.defaultOutputDevice());
        QVERIFY(device.id() != 0);
        QCOMPARE(device.readString(audio::kDeviceUID), QStringLiteral("speakers"));
        // The sink's monitor can be recorded from, as the parec on speakers.monitor does, but it
        // must not count as input channels.
        QCOMPARE(device.channelCount(audio::kScopeInput), 0u);  // a plain sink has no inputs
        QCOMPARE(device.channelCount(audio::kScopeOutput), 2u);
    }

    void listListenerFiresWhenAClientComesAndGoes() {
        QObject context;
        int calls = 0;
        QCOMPARE(hw_->addPropertyListener(kAudioObjectSystemObject,
                                          PropertyAddress{audio::kProcessObjectList}, &context,
                                          [&] {
                                              // calls is a plain int that the test reads on the
                                              // main thread, so the callback has to arrive there
                                              // too. On another thread the check returns from the
                                              // lambda before counting.
                                              QVERIFY(QThread::currentThread() ==
                                                      QCoreApplication::instance()->thread());
                                              ++calls;
                                          }),
                 audio::kNoError);
        AudioRig rig;
        QProcess* app = rig.play(rig.tone());
        QTRY_VERIFY_WITH_TIMEOUT(calls >= 1, 3000);
        // Coalesced: a client arriving is a handful of graph events, not one call each.
        QTest::qWait(300);
        // Taken after the extra wait, so that a late call from the client's arrival is not
        // mistaken for the one that its exit must cause. With 2 calls here, the exit needs a
        // third.
        const int afterStart = calls;
        QVERIFY2(afterStart <= 3, qPrintable(QString::number(afterStart)));
        app->kill();
        app->waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(calls > afterStart, 3000);
    }

    void deviceListenerFiresWhenTheDefaultSinkChanges() {
        QObject context;
        int calls = 0;
        QCOMPARE(hw_->addPropertyListener(kAudioObjectSystemObject,
                                          PropertyAddress{audio::kDefaultOutputDevice}, &context,
                                          [&] { ++calls; }),
                 audio::kNoError);
        AudioRig::run(QStringLiteral("pactl"),
                      {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                       QStringLiteral("sink_name=headphones")});
        // Loading the sink may already cause calls. They get time to land before the count is
        // taken, so that only the switch itself can raise it.
        QTest::qWait(200);
        const int beforeSwitch = calls;
        AudioRig::run(QStringLiteral("pactl"),
                      {QStringLiteral("set-default-sink"), QStringLiteral("headphones")});
        QTRY_VERIFY_WITH_TIMEOUT(calls > beforeSwitch, 3000);
        // Read after the listener has fired: by then the property must already give the new
        // device, not the old one.
        const AudioObject device(*hw_, AudioObject::system(*hw_).defaultOutputDevice());
        QCOMPARE(device.readString(audio::kDeviceUID), QStringLiteral("headphones"));
        const int afterSwitch = calls;
        // Switching back has to be told as well, and it leaves the default that
        // defaultOutputIsTheDefaultSink expects.
        AudioRig::run(QStringLiteral("pactl"),
                      {QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
        QTRY_VERIFY_WITH_TIMEOUT(calls > afterSwitch, 3000);
    }
};

// Makes a QCoreApplication, which needs no display and whose event loop runs during the timed
// waits.
QTEST_GUILESS_MAIN(TestPipeWireProcesses)
#include "tst_pipewire_processes.moc"
