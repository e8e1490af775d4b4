// Property reads, the process list and process names against the simulated audio system.
#include <QTest>

#include "audio/AudioError.h"
#include "audio/AudioObject.h"
#include "audio/AudioProcess.h"
#include "audio/ProcessLookup.h"
#include "platform/sim/SimAudioHardware.h"
#include "platform/sim/SimProcessInfo.h"

using namespace lk;
using Op = SimAudioHardware::Op;

namespace {

QByteArray idBytes(const QList<AudioObjectID>& ids) {
    return QByteArray(reinterpret_cast<const char*>(ids.data()),
                      ids.size() * qsizetype(sizeof(AudioObjectID)));
}

// A stream configuration with the given channels per buffer, as a device would report it.
QByteArray streamBytes(const QList<std::uint32_t>& channels) {
    QByteArray bytes(qsizetype(bufferListSize(std::uint32_t(channels.size()))), '\0');
    auto* list = reinterpret_cast<AudioBufferList*>(bytes.data());
    list->numberBuffers = std::uint32_t(channels.size());
    for (qsizetype i = 0; i < channels.size(); ++i) {
        list->buffers[i].numberChannels = channels[i];
    }
    return bytes;
}

}  // namespace

class AudioObjectTest : public QObject {
    Q_OBJECT
private slots:
    void errorText();
    void readFailsWithTheSelectorInDecimal();
    void readStartsFromTheInitialValue();
    void readObjectIDs_data();
    void readObjectIDs();
    void readObjectIDsFailures_data();
    void readObjectIDsFailures();
    void channelCount_data();
    void channelCount();
    void defaultOutputDevice();
    void allLeavesOutWhatItCannotList();
    void allIsEmptyWhenTheListCannotBeRead();
    void ownObjectID();
    void text_data();
    void text();
    void name();
};

void AudioObjectTest::errorText() {
    const AudioError e(QStringLiteral("create process tap"), -50);
    QCOMPARE(e.text(), QStringLiteral("create process tap failed (-50)"));
    QCOMPARE(QByteArray(e.what()), QByteArray("create process tap failed (-50)"));
    QCOMPARE(e.operation(), QStringLiteral("create process tap"));
    QCOMPARE(e.status(), -50);
}

void AudioObjectTest::readFailsWithTheSelectorInDecimal() {
    SimAudioHardware sim;
    const AudioObjectID p = sim.addProcess(77, std::nullopt);
    sim.failRead(p, audio::kProcessPID, audio::kBadObjectError);
    try {
        AudioObject(sim, p).read<std::int32_t>(audio::kProcessPID, -1);
        QFAIL("no error");
    } catch (const AudioError& e) {
        QCOMPARE(e.text(), QStringLiteral("read 1886415204 failed (560947818)"));
    }
}

void AudioObjectTest::readStartsFromTheInitialValue() {
    SimAudioHardware sim;
    const AudioObjectID p = sim.addProcess(77, std::nullopt);
    // The system writes nothing back: the pre-filled value is the result.
    sim.setPropertyBytes(p, PropertyAddress{audio::kProcessIsRunningOutput}, QByteArray());
    QCOMPARE(AudioObject(sim, p).read<std::uint32_t>(audio::kProcessIsRunningOutput, 0xabcdu),
             0xabcdu);
    QCOMPARE(sim.callsOf(Op::propertyData).last().size, 4u);
}

void AudioObjectTest::readObjectIDs_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<AudioObjectID>>("expected");
    const QByteArray ten = idBytes({11, 12, 13}).left(10);
    QTest::newRow("size 0 is empty") << QByteArray() << QList<AudioObjectID>{};
    QTest::newRow("size 1 is empty") << ten.left(1) << QList<AudioObjectID>{};
    QTest::newRow("size 2 is empty") << ten.left(2) << QList<AudioObjectID>{};
    QTest::newRow("size 3 is empty") << ten.left(3) << QList<AudioObjectID>{};
    QTest::newRow("size 4 is one") << ten.left(4) << QList<AudioObjectID>{11};
    QTest::newRow("size 10 is two") << ten << QList<AudioObjectID>{11, 12};
}

void AudioObjectTest::readObjectIDs() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<AudioObjectID>, expected);
    SimAudioHardware sim;
    sim.setPropertyBytes(kAudioObjectSystemObject, PropertyAddress{audio::kProcessObjectList},
                         bytes);
    QCOMPARE(AudioObject::system(sim).readObjectIDs(audio::kProcessObjectList), expected);
    // The data is read even when nothing fits, with room for exactly size / 4 identifiers.
    const QList<SimAudioHardware::Call> reads = sim.callsOf(Op::propertyData);
    QCOMPARE(reads.size(), 1);
    QCOMPARE(reads.first().size, std::uint32_t(expected.size() * 4));
}

void AudioObjectTest::readObjectIDsFailures_data() {
    QTest::addColumn<SimAudioHardware::Op>("op");
    QTest::addColumn<QString>("text");
    QTest::newRow("size query") << Op::propertySize
                                << QStringLiteral("size 1886548771 failed (2003329396)");
    QTest::newRow("data read") << Op::propertyData
                               << QStringLiteral("read 1886548771 failed (2003329396)");
}

void AudioObjectTest::readObjectIDsFailures() {
    QFETCH(SimAudioHardware::Op, op);
    QFETCH(QString, text);
    SimAudioHardware sim;
    sim.addProcess(77, std::nullopt);
    SimAudioHardware::Failure failure;
    failure.op = op;
    failure.status = audio::kUnspecifiedError;
    sim.fail(failure);
    try {
        AudioObject::system(sim).readObjectIDs(audio::kProcessObjectList);
        QFAIL("no error");
    } catch (const AudioError& e) {
        QCOMPARE(e.text(), text);
    }
}

void AudioObjectTest::channelCount_data() {
    QTest::addColumn<QList<std::uint32_t>>("inputs");
    QTest::addColumn<std::optional<QByteArray>>("raw");  // bytes served instead of the model
    QTest::addColumn<int>("failing");                    // -1 none, else the Op that fails
    QTest::addColumn<uint>("expected");

    using Raw = std::optional<QByteArray>;
    QTest::newRow("no streams in the scope") << QList<std::uint32_t>{} << Raw() << -1 << 0u;
    QTest::newRow("buffers of 2 and 1 channels") << QList<std::uint32_t>{2, 1} << Raw() << -1 << 3u;
    QTest::newRow("size 0") << QList<std::uint32_t>{2} << Raw(QByteArray()) << -1 << 0u;
    QTest::newRow("size query fails")
        << QList<std::uint32_t>{2} << Raw() << int(Op::propertySize) << 0u;
    QTest::newRow("read fails") << QList<std::uint32_t>{2} << Raw() << int(Op::propertyData) << 0u;
    // A count larger than the block is cut to the buffers that are there.
    QByteArray lying = streamBytes({2, 2});
    reinterpret_cast<AudioBufferList*>(lying.data())->numberBuffers = 1000;
    QTest::newRow("count past the block") << QList<std::uint32_t>{} << Raw(lying) << -1 << 4u;
}

void AudioObjectTest::channelCount() {
    QFETCH(QList<std::uint32_t>, inputs);
    QFETCH(std::optional<QByteArray>, raw);
    QFETCH(int, failing);
    QFETCH(uint, expected);
    SimAudioHardware sim;
    const AudioObjectID device = sim.addDevice(QStringLiteral("d"), {2}, inputs);
    const PropertyAddress input{audio::kStreamConfiguration, audio::kScopeInput};
    if (raw) {
        sim.setPropertyBytes(device, input, *raw);
    }
    if (failing >= 0) {
        SimAudioHardware::Failure failure;
        failure.op = Op(failing);
        failure.status = audio::kUnspecifiedError;
        sim.fail(failure);
    }
    QCOMPARE(AudioObject(sim, device).channelCount(audio::kScopeInput), expected);
}

void AudioObjectTest::defaultOutputDevice() {
    SimAudioHardware sim;
    const AudioObjectID speakers = sim.addDevice(QStringLiteral("speakers"));
    sim.setDefaultOutputDevice(speakers);
    QCOMPARE(AudioObject::system(sim).defaultOutputDevice(), speakers);
    QCOMPARE(AudioObject(sim, speakers).readString(audio::kDeviceUID),
             std::optional<QString>(QStringLiteral("speakers")));
    sim.fail(Op::propertyData, audio::kUnspecifiedError);
    QCOMPARE(AudioObject::system(sim).defaultOutputDevice(), kAudioObjectUnknown);
    QCOMPARE(AudioObject(sim, 999).readString(audio::kDeviceUID), std::nullopt);
}

void AudioObjectTest::allLeavesOutWhatItCannotList() {
    SimAudioHardware sim;
    SimProcessInfo info(4242);
    const AudioObjectID zoom = sim.addProcess(501, QStringLiteral("us.zoom.xos"), true, true);
    sim.addProcess(0, QStringLiteral("pid.zero"), true);
    sim.addProcess(-1, QStringLiteral("pid.minus.one"), true);
    sim.addProcess(4242, QStringLiteral("app.larkspindle"), true);
    const AudioObjectID unreadable = sim.addProcess(503, QStringLiteral("unreadable.pid"));
    const AudioObjectID empty = sim.addProcess(504, QString(), true);
    const AudioObjectID none = sim.addProcess(505, std::nullopt, false, true);
    const AudioObjectID flaky = sim.addProcess(506, QStringLiteral("flaky.output"), true, true);
    sim.failRead(unreadable, audio::kProcessPID, audio::kBadObjectError);
    sim.failRead(flaky, audio::kProcessIsRunningOutput, audio::kUnspecifiedError);

    const QList<AudioProcess> expected = {
        {zoom, 501, QStringLiteral("us.zoom.xos"), true, true},
        {empty, 504, std::nullopt, true, false},
        {none, 505, std::nullopt, false, true},
        {flaky, 506, QStringLiteral("flaky.output"), false, true},
    };
    QCOMPARE(AudioProcess::all(sim, info), expected);
    QCOMPARE(qHash(expected[0]), qHash(AudioProcess(expected[0])));
    QVERIFY(qHash(expected[1]) != qHash(AudioProcess{empty, 504, std::nullopt, false, false}));
}

void AudioObjectTest::allIsEmptyWhenTheListCannotBeRead() {
    SimAudioHardware sim;
    SimProcessInfo info;
    sim.addProcess(501, QStringLiteral("us.zoom.xos"), true);
    sim.failRead(kAudioObjectSystemObject, audio::kProcessObjectList, audio::kUnspecifiedError);
    QVERIFY(AudioProcess::all(sim, info).isEmpty());
}

void AudioObjectTest::ownObjectID() {
    SimAudioHardware sim;
    SimProcessInfo info(4242);
    sim.addProcess(501, std::nullopt);
    QCOMPARE(AudioProcess::ownObjectID(sim, info), std::nullopt);  // not an audio process yet
    const AudioObjectID own = sim.addProcess(4242, std::nullopt);
    QCOMPARE(AudioProcess::ownObjectID(sim, info), std::optional<AudioObjectID>(own));
    const SimAudioHardware::Call call = sim.callsOf(Op::propertyData).last();
    QCOMPARE(call.address.selector, audio::kTranslatePIDToProcessObject);
    const std::int32_t pid = 4242;
    QCOMPARE(call.qualifier, QByteArray(reinterpret_cast<const char*>(&pid), 4));
    sim.failOnce(Op::propertyData, audio::kUnspecifiedError);
    QCOMPARE(AudioProcess::ownObjectID(sim, info), std::nullopt);
}

void AudioObjectTest::text_data() {
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QString>("expected");
    QByteArray coreaudiod(256, '\0');
    coreaudiod.replace(0, 10, "coreaudiod");
    QTest::newRow("name followed by zeros") << coreaudiod << QStringLiteral("coreaudiod");
    QTest::newRow("no NUL takes every byte") << QByteArray("Spotify") << QStringLiteral("Spotify");
    QTest::newRow("first byte NUL is empty") << QByteArray("\0abc", 4) << QString();
    QTest::newRow("stops at the first NUL") << QByteArray("ab\0cd", 5) << QStringLiteral("ab");
    QTest::newRow("invalid UTF-8 becomes U+FFFD")
        << QByteArray("a\xffz") << QStringLiteral("a\uFFFDz");
    QTest::newRow("multi-byte UTF-8") << QByteArray("caf\xc3\xa9") << QStringLiteral("caf\u00e9");
    QTest::newRow("four-byte UTF-8")
        << QByteArray("\xf0\x9f\x8e\xb5") << QString::fromUcs4(U"\U0001F3B5", 1);
    // A truncated sequence is one invalid sequence, however many of its bytes are there.
    QTest::newRow("truncated sequence is one U+FFFD")
        << QByteArray("a\xe2\x82z") << QStringLiteral("a\uFFFDz");
    QTest::newRow("name cut inside its last character")
        << QByteArray("\xe6\x97\xa5\xe6\x9c") << QStringLiteral("\u65e5\uFFFD");
    // Bytes that cannot begin or continue any valid sequence are each their own.
    QTest::newRow("overlong form is one U+FFFD per byte")
        << QByteArray("\xc0\x80") << QStringLiteral("\uFFFD\uFFFD");
    QTest::newRow("encoded surrogate is one U+FFFD per byte")
        << QByteArray("\xed\xa0\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
    QTest::newRow("leading byte-order mark is kept")
        << QByteArray("\xef\xbb\xbfz") << QStringLiteral("\uFEFFz");
}

void AudioObjectTest::text() {
    QFETCH(QByteArray, buffer);
    QFETCH(QString, expected);
    QCOMPARE(ProcessLookup::text(std::span<const char>(buffer.constData(), buffer.size())),
             expected);
}

void AudioObjectTest::name() {
    SimProcessInfo info;
    info.setName(501, "zoom.us");
    QCOMPARE(ProcessLookup::name(info, 501), std::optional<QString>(QStringLiteral("zoom.us")));
    QCOMPARE(ProcessLookup::name(info, 502), std::nullopt);
    // A name that fills the whole buffer has no NUL: every byte is kept.
    info.setName(503, QByteArray(300, 'x'));
    QCOMPARE(ProcessLookup::name(info, 503), std::optional<QString>(QString(256, u'x')));
}

QTEST_GUILESS_MAIN(AudioObjectTest)
#include "tst_audioobject.moc"
