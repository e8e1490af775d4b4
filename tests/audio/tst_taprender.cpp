// The render body of a tap's IO callback, on buffers built by hand: both the vectorised
// entry point and the channel-by-channel form must give the same, expected samples.
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <random>

#include "TestBuffers.h"
#include "audio/AppVolumeTap.h"
#include "audio/TapRender.h"

using namespace lk;

using Channels = QList<std::uint32_t>;
using Samples = QList<QList<float>>;
using RenderFn = void (*)(const AudioBufferList&, AudioBufferList&, const TapRenderState&) noexcept;

namespace {

// Pairs a render function with the name that failure messages print, so one loop can run both
// forms and still say which of them failed.
struct Renderer {
    const char* name;
    RenderFn fn;
};
// Tests that loop over this table hold both forms to the same hand-written samples. An entry added
// here goes through the render, ramp and peak tests; the comparison of the two forms names its
// functions itself.
const Renderer kRenderers[] = {{"renderTap", &renderTap}, {"per channel", &renderTapPerChannel}};

// A tap's shared and callback-owned state.
struct State {
    // The target gain is stored as the float's bit pattern because the shared field is a 32-bit
    // integer atomic. Inside each initialiser's parentheses the name means the parameter, not the
    // field.
    explicit State(float applied, float target, std::uint32_t skip = 0)
        : target(floatBits(target)), applied(applied), skip(skip) {}
    std::atomic<std::uint32_t> target;
    // Holds float bits like the target. All bits zero is the float 0.0, so a new state starts with
    // a peak of 0.
    std::atomic<std::uint32_t> peak{0};
    float applied;
    std::uint32_t skip;
    // The view refers to this State rather than copying it: atomics cannot be copied, and the
    // tests read the new applied gain and peak from here after a render. The State must therefore
    // outlive the view, and the order of the values has to match the fields of TapRenderState.
    TapRenderState view() { return {target, peak, applied, skip}; }
    float peakValue() const { return bitsFloat(peak.load()); }
};

// Compares shape first, then samples, and stops at the first difference. The reason is written to
// why only when the result is false.
bool near(const Samples& a, const Samples& b, float tolerance, QString* why) {
    // The loops below index b by a's sizes, so the buffer count here and each buffer's sample
    // count have to match before any sample of b is read.
    if (a.size() != b.size()) {
        *why = QStringLiteral("%1 buffers, expected %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) {
            *why = QStringLiteral("buffer %1 has %2 samples").arg(i).arg(a[i].size());
            return false;
        }
        for (qsizetype k = 0; k < a[i].size(); ++k) {
            // Written as a negated <= so that NaN fails: a NaN difference is not <= tolerance,
            // whereas a plain > test would let it pass.
            if (!(std::fabs(a[i][k] - b[i][k]) <= tolerance)) {
                *why = QStringLiteral("buffer %1 sample %2: %3, expected %4")
                           .arg(i)
                           .arg(k)
                           .arg(a[i][k])
                           .arg(b[i][k]);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Each slot ending in _data fills a table, and Qt runs the slot of the same name once per row. The
// column names and types in the table must match the QFETCH lines of that slot.
class TapRenderTest : public QObject {
    Q_OBJECT
private slots:
    void render_data();
    void render();
    void rampReachesTargetThenStays();
    void peak_data();
    void peak();
    void vectorPathMatchesPerChannel_data();
    void vectorPathMatchesPerChannel();
    void channel_data();
    void channel();
};

// A Channels list gives the channel count of each buffer, and the samples inside a buffer are
// interleaved, so {2} with 8 samples is 4 stereo frames. skip counts channels from the front,
// across buffers, that belong to the device and not to the tap.
void TapRenderTest::render_data() {
    QTest::addColumn<Channels>("inChannels");
    QTest::addColumn<Samples>("input");
    QTest::addColumn<uint>("skip");
    QTest::addColumn<Channels>("outChannels");
    QTest::addColumn<uint>("outFrames");
    QTest::addColumn<float>("applied");
    QTest::addColumn<float>("target");
    QTest::addColumn<Samples>("expected");

    const Samples tap = {{0.1f, 0.2f, 0.3f, 0.4f}};  // two stereo frames
    QTest::newRow("equal gains scale every sample")
        << Channels{2} << Samples{{0.5f, -0.5f, 0.25f, -0.25f, 1.0f, -1.0f}} << 0u << Channels{2}
        << 3u << 0.5f << 0.5f << Samples{{0.25f, -0.25f, 0.125f, -0.125f, 0.5f, -0.5f}};
    // The step is (0 - 1) / 4 = -0.25 per frame, and both channels of a frame share one gain. The
    // first frame plays at the old gain and the last at 0.25; the target itself is first heard in
    // the next buffer.
    QTest::newRow("gain ramps in equal steps from applied to target")
        << Channels{2} << Samples{QList<float>(8, 1.0f)} << 0u << Channels{2} << 4u << 1.0f << 0.0f
        << Samples{{1.0f, 1.0f, 0.75f, 0.75f, 0.5f, 0.5f, 0.25f, 0.25f}};
    QTest::newRow("device inputs in their own buffer are skipped")
        << Channels{2, 2} << Samples{{9.0f, 9.0f, 9.0f, 9.0f}, tap[0]} << 2u << Channels{2} << 2u
        << 1.0f << 1.0f << tap;
    // Each input frame has 4 channels, of which the first two are skipped. The tap's samples are
    // thus at offset 2 with a stride of 4: 0.1 and 0.2 in the first frame, 0.3 and 0.4 in the
    // second.
    QTest::newRow("device inputs sharing the tap's buffer are skipped")
        << Channels{4} << Samples{{9.0f, 9.0f, 0.1f, 0.2f, 9.0f, 9.0f, 0.3f, 0.4f}} << 2u
        << Channels{2} << 2u << 1.0f << 1.0f << tap;
    // Output channels take the tap's channels in turn: 0 and 2 get the left one, 1 and 3 the right
    // one.
    QTest::newRow("4-channel output repeats the stereo tap")
        << Channels{2} << tap << 0u << Channels{4} << 2u << 1.0f << 1.0f
        << Samples{{0.1f, 0.2f, 0.1f, 0.2f, 0.3f, 0.4f, 0.3f, 0.4f}};
    // The same repetition without interleaving: each output buffer holds one channel over both
    // frames, so the first gets 0.1 and 0.3.
    QTest::newRow("4 mono output buffers repeat the stereo tap")
        << Channels{2} << tap << 0u << Channels{1, 1, 1, 1} << 2u << 1.0f << 1.0f
        << Samples{{0.1f, 0.3f}, {0.2f, 0.4f}, {0.1f, 0.3f}, {0.2f, 0.4f}};
    QTest::newRow("mono tap fills both output channels")
        << Channels{1} << Samples{{0.1f, 0.3f}} << 0u << Channels{2} << 2u << 1.0f << 1.0f
        << Samples{{0.1f, 0.1f, 0.3f, 0.3f}};
    QTest::newRow("shorter input leaves the rest of the output silent")
        << Channels{2} << tap << 0u << Channels{2} << 4u << 1.0f << 1.0f
        << Samples{{0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f}};
    // The ramp is spread over the 2 frames both sides have, not the 3 of the output. The gains are
    // 1.0 and 0.5, which turns 0.3 into 0.15; a ramp over 3 frames would give 0.2 there.
    QTest::newRow("shorter input ramps over the frames it has")
        << Channels{2} << tap << 0u << Channels{2} << 3u << 1.0f << 0.0f
        << Samples{{0.1f, 0.2f, 0.15f, 0.2f, 0.0f, 0.0f}};
    QTest::newRow("shorter input to a 4-channel output leaves the rest silent")
        << Channels{2} << Samples{{0.1f, 0.2f}} << 0u << Channels{4} << 2u << 1.0f << 1.0f
        << Samples{{0.1f, 0.2f, 0.1f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f}};
    QTest::newRow("only device inputs is silence")
        << Channels{2} << Samples{{0.5f, 0.5f, 0.5f, 0.5f}} << 2u << Channels{2} << 2u << 1.0f
        << 1.0f << Samples{QList<float>(4, 0.0f)};
    // The counts are unsigned, so 1 - 2 would wrap round to a huge number of channels. This case
    // has to end in silence like an input that holds nothing but skipped channels.
    QTest::newRow("fewer inputs than skipped channels is silence")
        << Channels{1} << Samples{{0.5f, 0.5f}} << 2u << Channels{2} << 2u << 1.0f << 1.0f
        << Samples{QList<float>(4, 0.0f)};
    QTest::newRow("no input buffers is silence")
        << Channels{} << Samples{} << 0u << Channels{2} << 2u << 1.0f << 1.0f
        << Samples{QList<float>(4, 0.0f)};
}

// Each form gets its own buffers and State, because a render changes the applied gain and the peak
// and would otherwise hand them on to the next form.
void TapRenderTest::render() {
    QFETCH(Channels, inChannels);
    QFETCH(Samples, input);
    QFETCH(uint, skip);
    QFETCH(Channels, outChannels);
    QFETCH(uint, outFrames);
    QFETCH(float, applied);
    QFETCH(float, target);
    QFETCH(Samples, expected);

    for (const Renderer& r : kRenderers) {
        TestBuffers in(inChannels, input);
        // Stale samples in the output must all be overwritten.
        TestBuffers out = TestBuffers::filled(outChannels, outFrames, 7.0f);
        State state(applied, target, skip);
        r.fn(in.list(), out.list(), state.view());
        QString why;
        // The inner parentheses make the right-hand side a QString first; without them the name
        // and the literal would be two char pointers, which cannot be added.
        QVERIFY2(near(out.samples(), expected, 1e-6f, &why), qPrintable(r.name + (": " + why)));
        // After the buffer the applied gain is the target, not the gain of the last frame, which
        // is 0.25 in the ramp row. The next buffer relies on this to go on without a jump.
        QCOMPARE(state.applied, target);
    }
}

void TapRenderTest::rampReachesTargetThenStays() {
    constexpr std::uint32_t frames = 512;
    for (const Renderer& r : kRenderers) {
        QList<float> samples;
        for (std::uint32_t k = 0; k < frames; ++k) {
            // The values run from 0.25 to about 0.68 and are never 0, so a wrong gain shows in
            // every frame. The right channel is the negative of the left, which reveals swapped
            // channels.
            const float s = 0.25f + 0.5f * float(k % 7) / 7.0f;
            samples << s << -s;
        }
        TestBuffers in({2}, {samples});
        TestBuffers out = TestBuffers::filled({2}, frames, 7.0f);
        State state(1.0f, 0.0f);
        r.fn(in.list(), out.list(), state.view());
        for (std::uint32_t k = 0; k < frames; ++k) {
            // Frame 0 plays at 1.0, frame 256 at 0.5 and frame 511 at 1/512, so the first buffer
            // ends just short of silence.
            const float gain = 1.0f - float(k) / float(frames);
            for (std::uint32_t c = 0; c < 2; ++c) {
                const float expected = samples[2 * k + c] * gain;
                const float actual = out.samples()[0][2 * k + c];
                QVERIFY2(std::fabs(actual - expected) <= 1e-6f,
                         qPrintable(QStringLiteral("%1 frame %2 channel %3: %4, expected %5")
                                        .arg(r.name)
                                        .arg(k)
                                        .arg(c)
                                        .arg(actual)
                                        .arg(expected)));
            }
        }
        // The next buffer starts where this one ended: at the target, silent.
        TestBuffers next = TestBuffers::filled({2}, frames, 7.0f);
        // Uses the same State as the first render, so the applied gain it left behind is where
        // this buffer starts.
        r.fn(in.list(), next.list(), state.view());
        QCOMPARE(next.samples()[0], QList<float>(frames * 2, 0.0f));
    }
}

// The buffers of a row go through one State in order, and expected is the peak after the last of
// them.
void TapRenderTest::peak_data() {
    QTest::addColumn<Samples>("buffers");  // stereo tap buffers rendered one after another
    QTest::addColumn<float>("gain");
    QTest::addColumn<float>("expected");

    QTest::newRow("silent source keeps the peak at 0")
        << Samples{QList<float>(8, 0.0f)} << 1.0f << 0.0f;
    // The magnitude counts, so -0.8 gives 0.8, and the second buffer with its 0.1 does not lower
    // it again.
    QTest::newRow("one loud negative sample raises it for good")
        << Samples{{0.1f, -0.8f, 0.2f, 0.0f}, {0.1f, 0.1f, 0.0f, 0.0f}} << 1.0f << 0.8f;
    QTest::newRow("peak is measured before the gain")
        << Samples{{0.5f, 0.0f, 0.0f, 0.0f}} << 0.0f << 0.5f;
    QTest::newRow("a later, louder buffer raises it further")
        << Samples{{0.3f, 0.0f}, {0.0f, 0.6f}} << 1.0f << 0.6f;
}

void TapRenderTest::peak() {
    QFETCH(Samples, buffers);
    QFETCH(float, gain);
    QFETCH(float, expected);
    for (const Renderer& r : kRenderers) {
        // Made once per form and outside the buffer loop, so that the peak builds up over the
        // buffers. Applied and target gain are equal, which keeps ramps out of this test.
        State state(gain, gain);
        for (const QList<float>& b : buffers) {
            TestBuffers in({2}, {b});
            TestBuffers out = TestBuffers::filled({2}, std::uint32_t(b.size() / 2), 0.0f);
            r.fn(in.list(), out.list(), state.view());
        }
        // Compared with == because the peak is the magnitude of one input sample, with no gain or
        // sum that could round it.
        QVERIFY2(state.peakValue() == expected, r.name);
    }
    // The output device's own inputs are not the tap's audio.
    State state(1.0f, 1.0f, 2);
    // The first buffer holds the two skipped channels. A peak of 0.9 would mean they were
    // measured; the tap's own loudest sample is 0.2.
    TestBuffers in({2, 2}, {{0.9f, 0.9f}, {0.1f, 0.2f}});
    TestBuffers out = TestBuffers::filled({2}, 1, 0.0f);
    renderTap(in.list(), out.list(), state.view());
    QCOMPARE(state.peakValue(), 0.2f);
}

// There is no expected column: the per-channel form supplies the reference. The frame counts are
// chosen so that the vector path meets full rounds, leftovers, and buffers too short for one
// round.
void TapRenderTest::vectorPathMatchesPerChannel_data() {
    QTest::addColumn<Channels>("inChannels");
    QTest::addColumn<uint>("inFrames");
    QTest::addColumn<uint>("skip");
    QTest::addColumn<Channels>("outChannels");
    QTest::addColumn<uint>("outFrames");
    QTest::addColumn<float>("applied");
    QTest::addColumn<float>("target");

    QTest::newRow("stereo, 512 frames, ramp down")
        << Channels{2} << 512u << 0u << Channels{2} << 512u << 1.0f << 0.0f;
    QTest::newRow("stereo, odd frame count, ramp up")
        << Channels{2} << 513u << 0u << Channels{2} << 513u << 0.1f << 0.9f;
    QTest::newRow("stereo, under one vector round")
        << Channels{2} << 15u << 0u << Channels{2} << 15u << 0.2f << 0.8f;
    QTest::newRow("stereo, steady gain")
        << Channels{2} << 480u << 0u << Channels{2} << 480u << 0.3f << 0.3f;
    QTest::newRow("stereo, one frame")
        << Channels{2} << 1u << 0u << Channels{2} << 1u << 1.0f << 0.5f;
    // With no frames there are no samples to compare, but both forms must still agree on the peak
    // and on the applied gain they leave behind.
    QTest::newRow("stereo, empty buffers")
        << Channels{2} << 0u << 0u << Channels{2} << 0u << 1.0f << 0.5f;
    QTest::newRow("stereo after two device inputs")
        << Channels{2, 2} << 256u << 2u << Channels{2} << 256u << 0.7f << 0.2f;
    QTest::newRow("stereo, input shorter than output")
        << Channels{2} << 300u << 0u << Channels{2} << 512u << 0.0f << 1.0f;
    QTest::newRow("4-channel output, ramp")
        << Channels{2} << 512u << 0u << Channels{4} << 512u << 1.0f << 0.25f;
    QTest::newRow("4-channel output, one round and a frame")
        << Channels{2} << 9u << 0u << Channels{4} << 9u << 0.9f << 0.0f;
    QTest::newRow("4-channel output, odd frames, longer input")
        << Channels{2} << 200u << 0u << Channels{4} << 7u << 0.5f << 1.0f;
    // PipeWire's ports: a buffer per channel, the device's own inputs first.
    QTest::newRow("a buffer per channel, ramp down")
        << Channels{1, 1} << 256u << 0u << Channels{1, 1} << 256u << 1.0f << 0.0f;
    QTest::newRow("a buffer per channel, steady gain")
        << Channels{1, 1} << 1024u << 0u << Channels{1, 1} << 1024u << 0.25f << 0.25f;
    // The skipped channels fill the first buffer, so the tap's left and right channels are the
    // second and third buffers.
    QTest::newRow("a buffer per channel, odd frames, after two device inputs")
        << Channels{2, 1, 1} << 37u << 2u << Channels{1, 1} << 37u << 0.1f << 0.9f;
    QTest::newRow("a buffer per channel, input shorter, wider output")
        << Channels{1, 1} << 100u << 0u << Channels{1, 1, 1, 1} << 130u << 0.0f << 1.0f;
}

void TapRenderTest::vectorPathMatchesPerChannel() {
    QFETCH(Channels, inChannels);
    QFETCH(uint, inFrames);
    QFETCH(uint, skip);
    QFETCH(Channels, outChannels);
    QFETCH(uint, outFrames);
    QFETCH(float, applied);
    QFETCH(float, target);

    // The fixed seed gives the same samples on each run, so a failing row can be repeated.
    std::mt19937 random(42);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    Samples input;
    for (std::uint32_t c : inChannels) {
        QList<float> b;
        for (std::uint32_t i = 0; i < c * inFrames; ++i) {
            b << sample(random);
        }
        input << b;
    }
    TestBuffers in(inChannels, input);
    // Both outputs start with the same stale value, so a sample that only one form writes shows up
    // as a difference. One that neither writes would pass here; the render test catches that.
    TestBuffers fast = TestBuffers::filled(outChannels, outFrames, 7.0f);
    TestBuffers reference = TestBuffers::filled(outChannels, outFrames, 7.0f);
    // Two states are needed: after the first render the applied gain is the target, and a second
    // render from the same state would have no ramp left.
    State fastState(applied, target, skip);
    State referenceState(applied, target, skip);
    renderTap(in.list(), fast.list(), fastState.view());
    renderTapPerChannel(in.list(), reference.list(), referenceState.view());
    QString why;
    // The per-channel form's running sum of the ramp rounds once per frame; the vector path
    // may differ from it by no more than that.
    const float tolerance = float(std::max(inFrames, outFrames) + 1) * FLT_EPSILON;
    // With 512 frames the tolerance is 513 * FLT_EPSILON, about 0.00006.
    QVERIFY2(near(fast.samples(), reference.samples(), tolerance, &why), qPrintable(why));
    QCOMPARE(fastState.peakValue(), referenceState.peakValue());
    QCOMPARE(fastState.applied, referenceState.applied);
}

void TapRenderTest::channel_data() {
    QTest::addColumn<Channels>("channels");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<uint>("index");
    QTest::addColumn<int>("buffer");  // -1: absent
    QTest::addColumn<uint>("offset");
    QTest::addColumn<uint>("stride");
    QTest::addColumn<uint>("frames");

    QTest::newRow("first channel of one buffer")
        << Channels{2} << true << 0u << 0 << 0u << 2u << 4u;
    QTest::newRow("second channel of one buffer")
        << Channels{2} << true << 1u << 0 << 1u << 2u << 4u;
    // Channel 4 of {2, 3}: the first buffer uses up 2, which leaves offset 2 in the second buffer,
    // whose stride is its own channel count of 3.
    QTest::newRow("counting continues into the next buffer")
        << Channels{2, 3} << true << 4u << 1 << 2u << 3u << 4u;
    QTest::newRow("past the last channel") << Channels{2, 1} << true << 3u << -1 << 0u << 0u << 0u;
    // The buffer's channels still count towards the total, yet there is no memory to point to, so
    // the lookup finds nothing.
    QTest::newRow("buffer without data") << Channels{2} << false << 0u << -1 << 0u << 0u << 0u;
    QTest::newRow("buffer with no channels is passed over")
        << Channels{0, 2} << true << 0u << 1 << 0u << 2u << 4u;
}

void TapRenderTest::channel() {
    QFETCH(Channels, channels);
    QFETCH(bool, withData);
    QFETCH(uint, index);
    QFETCH(int, buffer);
    QFETCH(uint, offset);
    QFETCH(uint, stride);
    QFETCH(uint, frames);

    Samples samples;
    for (std::uint32_t c : channels) {
        // Four samples per channel make every buffer with data 4 frames long, which is the frame
        // count the rows expect.
        samples << (withData ? QList<float>(qsizetype(c * 4), 0.0f) : QList<float>());
    }
    TestBuffers b(channels, samples);
    std::uint32_t total = 0;
    for (std::uint32_t c : channels) {
        total += c;
    }
    QCOMPARE(AppVolumeTap::channelTotal(b.list()), total);
    const std::optional<ChannelLocation> found = AppVolumeTap::channel(index, b.list());
    if (buffer < 0) {
        // A row for an absent channel ends here, since -1 cannot index the buffer list below.
        QVERIFY(!found);
        return;
    }
    QVERIFY(found);
    const auto* data = static_cast<float*>(b.list().buffers[buffer].data);
    // Compares the address itself, so the right values at the wrong place would not pass. The
    // offset counts floats, not bytes.
    QCOMPARE(*found, (ChannelLocation{const_cast<float*>(data) + offset, stride, frames}));
}

QTEST_GUILESS_MAIN(TapRenderTest)
#include "tst_taprender.moc"
