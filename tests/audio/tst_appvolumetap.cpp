// AppVolumeTap against the simulated audio system: what start() asks for and in which order,
// what each failing step leaves behind, and that stop() leaves nothing.
#include <QRegularExpression>
#include <QTest>

#include "audio/AppVolumeTap.h"
#include "audio/AudioError.h"
#include "platform/sim/SimAudioHardware.h"

using namespace lk;
using Op = SimAudioHardware::Op;

// Runs AppVolumeTap against SimAudioHardware, which logs the calls it gets and keeps lists of the
// taps, aggregates and IO procs that exist. Each test makes its own Fixture, builds a tap on its
// sim, calls start() or stop(), and compares the log, mostly through ops(), and the lists with
// what it expects. The failure rows stop start() at one step after another and then check that
// stop() removes just what had been made. The Fixture has to outlive the tap, which works on its
// sim.
Q_DECLARE_METATYPE(lk::SimAudioHardware::Op)

namespace {

// A simulated system with one output device and two playing processes.
struct Fixture {
    explicit Fixture(QList<std::uint32_t> deviceInputs = {}) {
        speakers = sim.addDevice(QStringLiteral("speakers-uid"), {2}, deviceInputs);
        sim.setDefaultOutputDevice(speakers);
        music = sim.addProcess(501, QStringLiteral("com.spotify.client"), true);
        browser = sim.addProcess(502, QStringLiteral("org.mozilla.firefox"), true);
        // Drops the calls made while setting up, so that the log holds only what the tap asks for.
        sim.clearCalls();
    }
    QList<Op> ops(bool withReads = false) const {
        QList<Op> result;
        for (const SimAudioHardware::Call& c : sim.calls()) {
            // Property reads are left out so that the expected lists show just the calls that
            // create, start, stop or destroy something.
            const bool read =
                c.op == Op::propertySize || c.op == Op::propertyData || c.op == Op::propertyString;
            if (withReads || !read) {
                result << c.op;
            }
        }
        return result;
    }
    bool empty() const {
        return sim.taps().isEmpty() && sim.aggregates().isEmpty() && sim.ioProcs().isEmpty();
    }

    SimAudioHardware sim;
    AudioObjectID speakers = 0;
    AudioObjectID music = 0;
    AudioObjectID browser = 0;
};

const QRegularExpression kUuid(
    QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));

}  // namespace

class AppVolumeTapTest : public QObject {
    Q_OBJECT
private slots:
    void startAsksForTheDescribedObjectsInOrder();
    void globalTapExcludesItsProcesses();
    void playsAtTheGainAfterSkippingDeviceInputs();
    void failingStep_data();
    void failingStep();
    void stopTearsDownInOrder();
    void stopIsHarmlessTwiceAndBeforeStart();
    void destructionStops();
};

void AppVolumeTapTest::startAsksForTheDescribedObjectsInOrder() {
    Fixture f;
    // Browser is passed first but music is expected first below, so the order in the description
    // does not follow the caller's.
    AppVolumeTap tap(f.sim, {f.browser, f.music}, f.speakers, false, 0.5f);
    tap.start();

    QCOMPARE(f.ops(), (QList<Op>{Op::createTap, Op::createAggregate, Op::createIOProc, Op::start}));
    const QList<SimAudioHardware::Call> calls = f.sim.calls();
    // The output device's UID is read between tap and aggregate creation.
    qsizetype uidRead = -1;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (calls[i].op == Op::propertyString && calls[i].address.selector == audio::kDeviceUID) {
            uidRead = i;
        }
    }
    // Testing for > 0 also covers a read that was never found (-1) and keeps uidRead - 1 in range
    // on the next line.
    QVERIFY(uidRead > 0 && calls[uidRead].object == f.speakers);
    QVERIFY(calls[uidRead - 1].op == Op::createTap);

    const TapDescription d = f.sim.callsOf(Op::createTap).first().tap;
    QCOMPARE(d.processes, (QList<AudioObjectID>{f.music, f.browser}));  // set order
    QVERIFY(!d.exclusive);
    QVERIFY(d.mixdownStereo);
    QVERIFY(!d.uuid.isNull());
    QCOMPARE(d.muteBehavior, 2);
    QVERIFY(d.isPrivate);
    QCOMPARE(d.name, QStringLiteral("Larkspindle"));

    const QVariantMap a = f.sim.callsOf(Op::createAggregate).first().aggregate;
    // QVariantMap keeps its keys sorted, hence the alphabetical list; comparing all the keys also
    // catches an extra one.
    QCOMPARE(QStringList(a.keys()), (QStringList{"master", "name", "private", "stacked",
                                                 "subdevices", "tapautostart", "taps", "uid"}));
    QCOMPARE(a["name"], QVariant(QStringLiteral("Larkspindle")));
    const QString uid = a["uid"].toString();
    QVERIFY(uid.startsWith(QStringLiteral("app.larkspindle.aggregate.")));
    const QString aggregateUuid = uid.mid(QStringLiteral("app.larkspindle.aggregate.").size());
    QVERIFY2(kUuid.match(aggregateUuid).hasMatch(), qPrintable(uid));
    QCOMPARE(a["master"], QVariant(QStringLiteral("speakers-uid")));
    QCOMPARE(a["private"], QVariant(true));
    QCOMPARE(a["stacked"], QVariant(false));
    QCOMPARE(a["tapautostart"], QVariant(true));
    QCOMPARE(a["subdevices"],
             QVariant(QVariantList{QVariantMap{{"uid", QStringLiteral("speakers-uid")}}}));
    const QVariantList taps = a["taps"].toList();
    QCOMPARE(taps.size(), 1);
    const QVariantMap tapEntry = taps.first().toMap();
    QCOMPARE(tapEntry["drift"], QVariant(true));
    QVERIFY(kUuid.match(tapEntry["uid"].toString()).hasMatch());
    // The aggregate names its tap by this UUID, so it must be the one in the tap's description;
    // QUuid compares the value, not the spelling. The aggregate's own UUID has to be a different
    // one.
    QCOMPARE(QUuid(tapEntry["uid"].toString()), d.uuid);
    QVERIFY(QUuid(aggregateUuid) != d.uuid);

    const SimAudioHardware::Call io = f.sim.callsOf(Op::createIOProc).first();
    QCOMPARE(io.object, tap.aggregateID());
    QCOMPARE(io.queue.label, QStringLiteral("app.larkspindle.tap"));
    QVERIFY(io.queue.userInteractive);
    const SimAudioHardware::Call start = f.sim.callsOf(Op::start).first();
    QCOMPARE(start.object, tap.aggregateID());
    QCOMPARE(start.proc, *tap.ioProcID());

    QCOMPARE(tap.tapID(), f.sim.taps().first().id);
    QVERIFY(f.sim.taps().first().running);
    QCOMPARE(f.sim.tapCapturing(f.music)->id, tap.tapID());
    QCOMPARE(tap.skipChannels(), 0u);
}

void AppVolumeTapTest::globalTapExcludesItsProcesses() {
    Fixture f;
    // With true the process list is turned round: music, though listed, is not captured, and
    // browser, though not listed, is.
    AppVolumeTap tap(f.sim, {f.music}, f.speakers, true, 0.2f);
    tap.start();
    const TapDescription d = f.sim.taps().first().description;
    QVERIFY(d.exclusive);
    QVERIFY(d.mixdownStereo);
    QCOMPARE(d.processes, QList<AudioObjectID>{f.music});
    QVERIFY(!f.sim.tapCapturing(f.music));
    QCOMPARE(f.sim.tapCapturing(f.browser)->id, tap.tapID());
}

void AppVolumeTapTest::playsAtTheGainAfterSkippingDeviceInputs() {
    // An audio interface with two inputs of its own ahead of the tap's channels.
    Fixture f({2});
    AppVolumeTap tap(f.sim, {f.music}, f.speakers, false, 0.5f);
    tap.start();
    // One input stream of two channels gives 2; a device without inputs, as in the first test,
    // gives 0.
    QCOMPARE(tap.skipChannels(), 2u);

    // Constructed at 0.5: the first buffer does not ramp.
    const QList<float> first = f.sim.pump(tap.aggregateID(), {0.2f, 0.4f, 0.2f, 0.4f});
    // 0.2 x 0.5 = 0.1 and 0.4 x 0.5 = 0.2; halving these floats is exact, so the comparison needs
    // no tolerance.
    QCOMPARE(first, (QList<float>{0.1f, 0.2f, 0.1f, 0.2f}));

    tap.setTargetGain(0.25f);
    QCOMPARE(f.sim.settledGain(tap.aggregateID()), std::optional<float>(0.25f));
    QCOMPARE(tap.peak(), 1.0f);
}

void AppVolumeTapTest::failingStep_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<bool>("failUID");
    QTest::addColumn<QString>("text");
    // These three columns count what is still there right after the failure: start() does not undo
    // its earlier steps when it throws, and teardown is what a later stop() then asks for.
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("aggregates");
    QTest::addColumn<int>("procs");
    QTest::addColumn<QList<Op>>("teardown");

    QTest::newRow("tap creation") << Op::createTap << false
                                  << QStringLiteral("create process tap failed (-50)") << 0 << 0
                                  << 0 << QList<Op>{};
    // The tap is made before this read, so one is left over. failUID makes the read of that one
    // property fail and op goes unused; the number in the text is not that of the injected
    // kParamError, which the other rows show as -50.
    QTest::newRow("output device UID")
        << Op::propertyString << true << QStringLiteral("read output device UID failed (560227702)")
        << 1 << 0 << 0 << QList<Op>{Op::destroyTap};
    QTest::newRow("aggregate creation")
        << Op::createAggregate << false << QStringLiteral("create aggregate device failed (-50)")
        << 1 << 0 << 0 << QList<Op>{Op::destroyTap};
    QTest::newRow("IO proc registration")
        << Op::createIOProc << false << QStringLiteral("create IO proc failed (-50)") << 1 << 1 << 0
        << QList<Op>{Op::destroyAggregate, Op::destroyTap};
    // The IO proc is already registered when the start fails, so stop is asked for all the same,
    // ahead of the destroy calls.
    QTest::newRow("device start") << Op::start << false
                                  << QStringLiteral("start aggregate device failed (-50)") << 1 << 1
                                  << 1
                                  << QList<Op>{Op::stop, Op::destroyIOProc, Op::destroyAggregate,
                                               Op::destroyTap};
}

void AppVolumeTapTest::failingStep() {
    QFETCH(Op, op);
    QFETCH(bool, failUID);
    QFETCH(QString, text);
    QFETCH(int, taps);
    QFETCH(int, aggregates);
    QFETCH(int, procs);
    QFETCH(QList<Op>, teardown);

    Fixture f;
    if (failUID) {
        // Whatever the read's own status, the step reports a bad device.
        f.sim.failRead(f.speakers, audio::kDeviceUID, audio::kParamError);
    } else {
        f.sim.failOnce(op, audio::kParamError);
    }
    AppVolumeTap tap(f.sim, {f.music}, f.speakers, false, 0.0f);
    try {
        tap.start();
        QFAIL("start() did not throw");
    } catch (const AudioError& e) {
        QCOMPARE(e.text(), text);
        QCOMPARE(QString::fromUtf8(e.what()), text);
    }
    QCOMPARE(f.sim.taps().size(), taps);
    QCOMPARE(f.sim.aggregates().size(), aggregates);
    QCOMPARE(f.sim.ioProcs().size(), procs);
    // The tap's own ids have to agree with the system: set for what was made, 0 or empty for what
    // was not.
    QCOMPARE(tap.tapID() != 0, taps > 0);
    QCOMPARE(tap.aggregateID() != 0, aggregates > 0);
    QCOMPARE(tap.ioProcID().has_value(), procs > 0);

    f.sim.clearCalls();
    tap.stop();
    QCOMPARE(f.ops(), teardown);
    QVERIFY(f.empty());
    // Each teardown call must also succeed; an error here could mean that stop() tried to take
    // down something that was not there.
    for (const SimAudioHardware::Call& c : f.sim.calls()) {
        QCOMPARE(c.status, audio::kNoError);
    }
}

void AppVolumeTapTest::stopTearsDownInOrder() {
    Fixture f;
    AppVolumeTap tap(f.sim, {f.music}, f.speakers, false, 0.0f);
    tap.start();
    // Saved first, because stop() resets all three ids.
    const AudioObjectID tapID = tap.tapID();
    const AudioObjectID aggregate = tap.aggregateID();
    const IOProcID proc = *tap.ioProcID();
    f.sim.clearCalls();

    tap.stop();
    const QList<SimAudioHardware::Call> calls = f.sim.calls();
    // This is the reverse of creation: the proc runs on the aggregate and the aggregate contains
    // the tap, so each goes before what it relies on.
    QCOMPARE(f.ops(),
             (QList<Op>{Op::stop, Op::destroyIOProc, Op::destroyAggregate, Op::destroyTap}));
    // These lines index the unfiltered log, so a property read during stop() would shift the
    // entries and fail the test.
    QCOMPARE(calls[0].object, aggregate);
    QCOMPARE(calls[0].proc, proc);
    QCOMPARE(calls[1].object, aggregate);
    QCOMPARE(calls[1].proc, proc);
    QCOMPARE(calls[2].object, aggregate);
    QCOMPARE(calls[3].object, tapID);
    QVERIFY(f.empty());
    QCOMPARE(tap.tapID(), 0u);
    QCOMPARE(tap.aggregateID(), 0u);
    QVERIFY(!tap.ioProcID());
    // Nothing is left to call the gone callback.
    QVERIFY(f.sim.pump(aggregate, {1.0f, 1.0f}).isEmpty());
}

void AppVolumeTapTest::stopIsHarmlessTwiceAndBeforeStart() {
    Fixture f;
    AppVolumeTap never(f.sim, {f.music}, f.speakers, false, 0.0f);
    never.stop();
    QVERIFY(f.sim.calls().isEmpty());

    AppVolumeTap tap(f.sim, {f.music}, f.speakers, false, 0.0f);
    tap.start();
    tap.stop();
    f.sim.clearCalls();
    tap.stop();
    QVERIFY(f.sim.calls().isEmpty());
}

void AppVolumeTapTest::destructionStops() {
    Fixture f;
    {
        // The inner block ends the tap's life while f is still there to be inspected.
        AppVolumeTap tap(f.sim, {f.music}, f.speakers, false, 0.0f);
        tap.start();
        QCOMPARE(f.sim.ioProcs().size(), 1);
    }
    QVERIFY(f.empty());
    // start() and the destructor ask for four operations each, eight in all, so the last four are
    // the teardown.
    QCOMPARE(f.ops().mid(f.ops().size() - 4),
             (QList<Op>{Op::stop, Op::destroyIOProc, Op::destroyAggregate, Op::destroyTap}));
}

QTEST_GUILESS_MAIN(AppVolumeTapTest)
#include "tst_appvolumetap.moc"
