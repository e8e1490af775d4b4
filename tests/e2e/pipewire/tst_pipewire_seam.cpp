// The seam's statuses and lifetimes against a real PipeWire, driven call by call.
#include <unistd.h>
#include <QtTest>

#include "AudioRig.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;
using lk::test::AudioRig;

namespace {

TapDescription tapOf(QList<AudioObjectID> processes, bool exclusive = false) {
    TapDescription d;
    d.processes = std::move(processes);
    d.exclusive = exclusive;
    d.uuid = QUuid::createUuid();
    d.muteBehavior = 2;
    d.isPrivate = true;
    d.name = QStringLiteral("Larkspindle");
    return d;
}

QVariantMap aggregateOf(const QString& master, const QUuid& tap) {
    return {{QStringLiteral("name"), QStringLiteral("Larkspindle")},
            {QStringLiteral("uid"), QStringLiteral("app.larkspindle.aggregate.") +
                                        QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("master"), master},
            {QStringLiteral("taps"),
             QVariantList{QVariantMap{
                 {QStringLiteral("uid"), tap.toString(QUuid::WithoutBraces).toUpper()}}}}};
}

const IOBlock kSilence = [](const AudioTimeStamp&, const AudioBufferList&, AudioBufferList& out) {
    for (std::uint32_t b = 0; b < out.numberBuffers; ++b) {
        AudioBuffer& buffer = (&out.buffers[0])[b];
        std::memset(buffer.data, 0, buffer.dataByteSize);
    }
};

// A per-source tap made and started on the speakers: the first status that is not success.
OSStatus startTap(AudioHardware& hw, const TapDescription& description, AudioObjectID& tap,
                  AudioObjectID& device, IOProcID& proc) {
    OSStatus status = hw.createProcessTap(description, tap);
    if (status == audio::kNoError) {
        status = hw.createAggregateDevice(aggregateOf(QStringLiteral("speakers"), description.uuid),
                                          device);
    }
    if (status == audio::kNoError) {
        status = hw.createIOProcID(device, IOQueue{}, kSilence, proc);
    }
    return status == audio::kNoError ? hw.deviceStart(device, proc) : status;
}

}  // namespace

class TestPipeWireSeam : public QObject {
    Q_OBJECT

private slots:
    void statusesOfCallsThatCannotSucceed() {
        PipeWireAudioHardware hw(::getpid());
        QVERIFY(hw.waitForConnection(std::chrono::seconds(5)));
        AudioObjectID out = 99;
        QCOMPARE(hw.createProcessTap(tapOf({424242}), out), audio::kBadObjectError);
        QCOMPARE(out, kAudioObjectUnknown);
        TapDescription noUuid = tapOf({}, true);
        noUuid.uuid = QUuid();
        QCOMPARE(hw.createProcessTap(noUuid, out), audio::kParamError);

        AudioObjectID tap = 0;
        const TapDescription global = tapOf({}, true);
        QCOMPARE(hw.createProcessTap(global, tap), audio::kNoError);
        QVERIFY(tap > kAudioObjectSystemObject);
        QCOMPARE(
            hw.createAggregateDevice(aggregateOf(QStringLiteral("no-such-sink"), global.uuid), out),
            audio::kBadDeviceError);
        QCOMPARE(hw.createAggregateDevice(
                     aggregateOf(QStringLiteral("speakers"), QUuid::createUuid()), out),
                 audio::kBadObjectError);
        IOProcID proc = 0;
        QCOMPARE(hw.createIOProcID(12345, IOQueue{}, kSilence, proc), audio::kBadDeviceError);
        QCOMPARE(hw.deviceStart(12345, 1), audio::kBadDeviceError);

        AudioObjectID device = 0;
        QCOMPARE(
            hw.createAggregateDevice(aggregateOf(QStringLiteral("speakers"), global.uuid), device),
            audio::kNoError);
        QCOMPARE(hw.deviceStart(device, 777), audio::kIllegalOperationError);
        QCOMPARE(hw.createIOProcID(device, IOQueue{}, kSilence, proc), audio::kNoError);
        QVERIFY(proc != 0);
        // Stopping what never started is harmless; starting twice too.
        QCOMPARE(hw.deviceStop(device, proc), audio::kNoError);
        QCOMPARE(hw.deviceStart(device, proc), audio::kNoError);
        QCOMPARE(hw.deviceStart(device, proc), audio::kNoError);
        // The tap sink never becomes the default output.
        QCOMPARE(AudioObject(hw, AudioObject::system(hw).defaultOutputDevice())
                     .readString(audio::kDeviceUID),
                 QStringLiteral("speakers"));
        QCOMPARE(hw.deviceStop(device, proc), audio::kNoError);
        QCOMPARE(hw.destroyIOProcID(device, proc), audio::kNoError);
        QCOMPARE(hw.destroyIOProcID(device, proc), audio::kIllegalOperationError);
        QCOMPARE(hw.destroyAggregateDevice(device), audio::kNoError);
        QCOMPARE(hw.destroyAggregateDevice(device), audio::kBadDeviceError);
        QCOMPARE(hw.destroyProcessTap(tap), audio::kNoError);
        QCOMPARE(hw.destroyProcessTap(tap), audio::kBadObjectError);
        // Once the stopped pipeline has waited for a successor in vain.
        QTRY_VERIFY_WITH_TIMEOUT(!AudioRig::nodes().contains(QStringLiteral("larkspindle")),
                                 PipeWireAudioHardware::kLingerMs + 2000);

        // Property reads on objects that are not there.
        std::uint32_t size = 4;
        std::uint32_t value = 0;
        QCOMPARE(
            hw.getPropertyData(tap, PropertyAddress{audio::kProcessPID}, 0, nullptr, size, &value),
            audio::kBadObjectError);
        std::optional<QString> text;
        QCOMPARE(hw.getPropertyString(0, PropertyAddress{audio::kDeviceUID}, text),
                 audio::kBadObjectError);
        QVERIFY(!text);
        QObject context;
        QCOMPARE(hw.addPropertyListener(kAudioObjectSystemObject,
                                        PropertyAddress{audio::kProcessPID}, &context, [] {}),
                 audio::kUnknownPropertyError);
    }

    // The processes of a tap may all exit between the look at the process list and the tap:
    // that is no refusal (which would ask the user for a permission), the tap is made and
    // runs with nothing to take.
    void aTapOfProcessesThatHaveExitedIsMade() {
        AudioRig rig;
        QProcess* app = rig.play(rig.tone());
        PipeWireAudioHardware hw(::getpid());
        const AudioObjectID process = AudioRig::playingObject(hw, app);
        QVERIFY(process != 0);
        const std::int32_t pid = std::int32_t(app->processId());
        app->kill();
        app->waitForFinished(2000);
        const auto objectOf = [&] {
            AudioObjectID object = 0;
            std::uint32_t size = sizeof(object);
            hw.getPropertyData(kAudioObjectSystemObject,
                               PropertyAddress{audio::kTranslatePIDToProcessObject}, sizeof(pid),
                               &pid, size, &object);
            return object;
        };
        QTRY_COMPARE_WITH_TIMEOUT(objectOf(), kAudioObjectUnknown, 5000);

        const TapDescription description = tapOf({process});
        AudioObjectID tap = 0, device = 0;
        IOProcID proc = 0;
        QCOMPARE(startTap(hw, description, tap, device, proc), audio::kNoError);
        QCOMPARE(hw.destroyIOProcID(device, proc), audio::kNoError);
        QCOMPARE(hw.destroyAggregateDevice(device), audio::kNoError);
        QCOMPARE(hw.destroyProcessTap(tap), audio::kNoError);
    }

    // Quitting with a running tap (the hardware object goes) puts the app back.
    void destroyingTheHardwareRestoresTappedApps() {
        AudioRig rig;
        rig.record();
        QProcess* app = rig.play(rig.tone());
        auto hw = std::make_unique<PipeWireAudioHardware>(::getpid());
        const AudioObjectID process = AudioRig::playingObject(*hw, app);
        QVERIFY(process != 0);
        const TapDescription description = tapOf({process});
        AudioObjectID tap = 0, device = 0;
        IOProcID proc = 0;
        QCOMPARE(startTap(*hw, description, tap, device, proc), audio::kNoError);
        QVERIFY(rig.levelAhead() < 1e-4);
        hw.reset();
        const double level = rig.levelAhead();
        QVERIFY2(std::abs(level - AudioRig::kFullRms) < 0.01, qPrintable(QString::number(level)));
        QVERIFY(!AudioRig::nodes().contains(QStringLiteral("larkspindle")));
        QVERIFY(!AudioRig::routing().contains(QStringLiteral("target.object")));
    }

    // A user's own routing of the app (a chosen sink) comes back after the tap.
    void theUsersOwnRoutingIsRestored() {
        AudioRig rig;
        AudioRig::run(QStringLiteral("pactl"),
                      {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                       QStringLiteral("sink_name=headphones")});
        QProcess* app = rig.play(rig.tone());
        PipeWireAudioHardware hw(::getpid());
        const AudioObjectID process = AudioRig::playingObject(hw, app);
        QVERIFY(process != 0);
        // Move it the way a mixer does, through the metadata.
        // The app's own sink input: the list may still show the player of the test before.
        const QString sinks = AudioRig::output(
            QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
        const QString pidLine =
            QStringLiteral("application.process.id = \"%1\"").arg(app->processId());
        QString input;
        for (const QString& block : sinks.split(QStringLiteral("Sink Input #"))) {
            if (block.contains(pidLine)) {
                input = block.section(u'\n', 0, 0).trimmed();
            }
        }
        QVERIFY2(!input.isEmpty(), qPrintable(sinks));
        auto entries = [] {
            QStringList lines = AudioRig::routing().split(u'\n');
            lines = lines.filter(QStringLiteral("key:'target."));
            lines.sort();
            return lines;
        };
        // A move made while the app's stream is still being set up can be lost: ask again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            AudioRig::run(QStringLiteral("pactl"),
                          {QStringLiteral("move-sink-input"), input, QStringLiteral("headphones")});
            if (QTest::qWaitFor([&] { return !entries().isEmpty(); }, 1000)) {
                break;
            }
        }
        QVERIFY(!entries().isEmpty());
        const QStringList before = entries();

        const TapDescription description = tapOf({process});
        AudioObjectID tap = 0, device = 0;
        IOProcID proc = 0;
        QCOMPARE(startTap(hw, description, tap, device, proc), audio::kNoError);
        // The streams move once the tap's filter streams, a little after the start returns.
        QTRY_VERIFY_WITH_TIMEOUT(entries() != before, 2000);
        QCOMPARE(hw.deviceStop(device, proc), audio::kNoError);
        QTRY_COMPARE_WITH_TIMEOUT(entries(), before, 2000);
        hw.destroyIOProcID(device, proc);
        hw.destroyAggregateDevice(device);
        hw.destroyProcessTap(tap);
    }
};

QTEST_GUILESS_MAIN(TestPipeWireSeam)
#include "tst_pipewire_seam.moc"
