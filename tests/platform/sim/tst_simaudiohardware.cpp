// The simulated audio system's own promises that other tests lean on: listeners are queued to
// the main thread and die with their context, the changes a test scripts notify the right
// properties, and injected failures match only what they name.
#include <QCoreApplication>
#include <QTest>
#include <memory>

#include "platform/sim/SimAudioHardware.h"

using namespace lk;
using Op = SimAudioHardware::Op;

// Drives SimAudioHardware from both sides. Scripting calls such as setPlaying change the simulated
// system and queue notifications, which reach the listeners only when the event loop runs; the
// property, tap and aggregate calls are the ones an audio client makes, and a test can inject
// failures into them. The simulation also records the calls and their results, so a test can look
// back at what was asked of it.
class SimAudioHardwareTest : public QObject {
    Q_OBJECT
private slots:
    void listenersAreQueuedAndDieWithTheirContext();
    void scriptedChangesNotifyTheirProperty();
    void failuresMatchWhatTheyName();
    void aggregateNeedsAKnownOutputDeviceAndTap();
};

// Calls processEvents() by hand, so the moment between a change and its delivery can be looked at
// from both sides.
void SimAudioHardwareTest::listenersAreQueuedAndDieWithTheirContext() {
    SimAudioHardware sim;
    auto context = std::make_unique<QObject>();
    int calls = 0;
    QCOMPARE(sim.addPropertyListener(kAudioObjectSystemObject,
                                     PropertyAddress{audio::kProcessObjectList}, context.get(),
                                     [&] { ++calls; }),
             audio::kNoError);
    sim.notifyProcessListChanged();
    QCOMPARE(calls, 0);  // not from inside the change
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);

    sim.notifyProcessListChanged();
    // The context dies after the change but before the delivery, so the call already queued has to
    // be dropped. The second change below checks that the registration is gone too.
    context.reset();
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
    sim.notifyProcessListChanged();
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
}

void SimAudioHardwareTest::scriptedChangesNotifyTheirProperty() {
    SimAudioHardware sim;
    QObject context;
    QList<std::uint32_t> heard;
    // The device and the process are added before any listener exists, so neither shows up in
    // heard.
    const AudioObjectID speakers = sim.addDevice(QStringLiteral("speakers"));
    const AudioObjectID zoom = sim.addProcess(501, QStringLiteral("us.zoom.xos"));
    for (std::uint32_t selector : {audio::kProcessObjectList, audio::kDefaultOutputDevice}) {
        // selector is copied into the action because the loop variable is gone when the queued
        // call runs; heard is shared by all the listeners.
        sim.addPropertyListener(kAudioObjectSystemObject, PropertyAddress{selector}, &context,
                                [&heard, selector] { heard << selector; });
    }
    for (std::uint32_t selector : {audio::kProcessIsRunningOutput, audio::kProcessIsRunningInput}) {
        sim.addPropertyListener(zoom, PropertyAddress{selector}, &context,
                                [&heard, selector] { heard << selector; });
    }
    // The first call changes the default and is heard once; the repeated one must add nothing to
    // the list.
    sim.setDefaultOutputDevice(speakers);
    sim.setDefaultOutputDevice(speakers);  // no change, no notification
    sim.setPlaying(zoom, true);
    sim.setUsingInput(zoom, true);
    sim.addProcess(502, std::nullopt);
    sim.removeProcess(zoom);
    // The removed device is the current default, so this also changes the default output device
    // and notifies that property.
    sim.removeDevice(speakers);
    QCoreApplication::processEvents();
    // The process list appears twice, once for adding 502 and once for removing the first process.
    // The last entry comes from removing the device.
    QCOMPARE(heard,
             (QList<std::uint32_t>{audio::kDefaultOutputDevice, audio::kProcessIsRunningOutput,
                                   audio::kProcessIsRunningInput, audio::kProcessObjectList,
                                   audio::kProcessObjectList, audio::kDefaultOutputDevice}));
    QCOMPARE(sim.defaultOutputDevice(), kAudioObjectUnknown);
}

void SimAudioHardwareTest::failuresMatchWhatTheyName() {
    SimAudioHardware sim;
    // Both processes are created already playing, which is why the read from b further down gives
    // 1.
    const AudioObjectID a = sim.addProcess(501, std::nullopt, true);
    const AudioObjectID b = sim.addProcess(502, std::nullopt, true);
    // The failure is tied to one object and one property: the same property of b and another
    // property of a still read normally. It stays until clearFailures().
    sim.failRead(a, audio::kProcessIsRunningOutput, -50);
    std::uint32_t value = 0;
    // Four bytes, the width of the value that the reads fill in.
    std::uint32_t size = 4;
    const PropertyAddress playing{audio::kProcessIsRunningOutput};
    QCOMPARE(sim.getPropertyData(a, playing, 0, nullptr, size, &value), -50);
    QCOMPARE(sim.getPropertyData(a, playing, 0, nullptr, size, &value), -50);  // persistent
    QCOMPARE(sim.getPropertyData(b, playing, 0, nullptr, size, &value), audio::kNoError);
    QCOMPARE(value, 1u);
    const PropertyAddress pid{audio::kProcessPID};
    QCOMPARE(sim.getPropertyData(a, pid, 0, nullptr, size, &value), audio::kNoError);
    sim.clearFailures();
    QCOMPARE(sim.getPropertyData(a, playing, 0, nullptr, size, &value), audio::kNoError);

    // Unlike failRead, this names an operation and no object, and the next matching call uses it
    // up: the first createProcessTap fails and the second succeeds.
    sim.failOnce(Op::createTap, -50);
    AudioObjectID tap = 0;
    QCOMPARE(sim.createProcessTap(TapDescription{}, tap), -50);
    QCOMPARE(tap, 0u);
    QCOMPARE(sim.createProcessTap(TapDescription{}, tap), audio::kNoError);
    QVERIFY(tap != 0);
    const QList<SimAudioHardware::Call> creations = sim.callsOf(Op::createTap);
    // Failed calls are recorded as well, with their status and with object 0, since nothing was
    // created.
    QCOMPARE(creations.size(), 2);
    QCOMPARE(creations[0].status, -50);
    QCOMPARE(creations[0].object, 0u);
    QCOMPARE(creations[1].object, tap);
}

void SimAudioHardwareTest::aggregateNeedsAKnownOutputDeviceAndTap() {
    SimAudioHardware sim;
    sim.addDevice(QStringLiteral("speakers"));
    // The aggregate refers to its tap by this uuid and not by the object id, so the tap has to be
    // created first under the same uuid.
    TapDescription description;
    description.uuid = QUuid::createUuid();
    AudioObjectID tap = 0;
    sim.createProcessTap(description, tap);
    // Builds a description that differs only in the output device and the tap, so each refusal
    // below has a single cause.
    const auto aggregate = [&](const QString& master, const QUuid& tapUuid) {
        return QVariantMap{
            {"master", master},
            {"uid", QStringLiteral("agg")},
            {"taps", QVariantList{QVariantMap{{"uid", tapUuid.toString(QUuid::WithoutBraces)}}}}};
    };
    AudioObjectID device = 0;
    // The tap is known but the device is not, which gives the device error. The next call swaps
    // the two around and gets the object error.
    QCOMPARE(sim.createAggregateDevice(aggregate("elsewhere", description.uuid), device),
             audio::kBadDeviceError);
    QCOMPARE(sim.createAggregateDevice(aggregate("speakers", QUuid::createUuid()), device),
             audio::kBadObjectError);
    // A refused description must leave nothing half made behind.
    QVERIFY(sim.aggregates().isEmpty());
    QCOMPARE(sim.createAggregateDevice(aggregate("speakers", description.uuid), device),
             audio::kNoError);
    // The link is kept on both sides: the aggregate lists its tap, and the tap names its
    // aggregate.
    QCOMPARE(sim.aggregates().first().taps, QList<AudioObjectID>{tap});
    QCOMPARE(sim.taps().first().aggregate, device);
    // Creating the aggregate only ties the tap to it; the tap does not count as running yet.
    QVERIFY(!sim.taps().first().running);
}

QTEST_GUILESS_MAIN(SimAudioHardwareTest)
#include "tst_simaudiohardware.moc"
