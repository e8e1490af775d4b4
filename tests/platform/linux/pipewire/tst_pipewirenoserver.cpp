// Without a PipeWire server every call fails with a status, nothing blocks and nothing crashes;
// the listeners wait for one to appear.
#include <unistd.h>
#include <QtTest>

#include "platform/linux/pipewire/PipeWireAudioHardware.h"

using namespace lk;

// Points the PipeWire client library at a remote name that no server has, then takes one
// PipeWireAudioHardware through reads, a listener registration and calls that create or start
// objects. The registration must succeed; the other calls must return an error status and leave
// their outputs empty. One timer spans the construction and the calls, so a single blocking
// connect is enough to fail the test.
class TestPipeWireNoServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Set before any PipeWireAudioHardware exists, because a client looks the remote up when
        // it connects.
        qputenv("PIPEWIRE_REMOTE",
                QByteArray("lk-no-such-pipewire-") + QByteArray::number(getpid()));
    }

    void everyCallFailsWithAStatus() {
        QElapsedTimer timer;
        timer.start();
        PipeWireAudioHardware hw(::getpid());
        QVERIFY(!hw.isConnected());
        std::uint32_t size = 0;
        QVERIFY(hw.getPropertyDataSize(kAudioObjectSystemObject,
                                       PropertyAddress{audio::kProcessObjectList}, 0, nullptr,
                                       size) != audio::kNoError);
        QCOMPARE(size, 0u);
        std::optional<QString> uid;
        QVERIFY(hw.getPropertyString(2, PropertyAddress{audio::kDeviceUID}, uid) !=
                audio::kNoError);
        QVERIFY(!uid);
        // Listening works without a server: the listener hears when one appears.
        QObject context;
        QCOMPARE(
            hw.addPropertyListener(kAudioObjectSystemObject,
                                   PropertyAddress{audio::kProcessObjectList}, &context, [] {}),
            audio::kNoError);
        TapDescription tap;
        tap.exclusive = true;
        tap.uuid = QUuid::createUuid();
        // Starts at a nonzero id so that the comparison below shows the failed call resetting it
        // to kAudioObjectUnknown, not just leaving it alone.
        AudioObjectID id = 5;
        QVERIFY(hw.createProcessTap(tap, id) != audio::kNoError);
        QCOMPARE(id, kAudioObjectUnknown);
        QVERIFY(hw.createAggregateDevice({}, id) != audio::kNoError);
        QVERIFY(hw.deviceStart(3, 1) != audio::kNoError);
        QVERIFY(timer.elapsed() < 1000);
    }
};

QTEST_GUILESS_MAIN(TestPipeWireNoServer)
#include "tst_pipewirenoserver.moc"
