// The tap's render body per audio buffer, each case beside a bare contiguous
// out[i] = in[i] * g loop over the same number of output samples, timed in the same run.
// Counters: ns_per_buffer (render), bare_ns (bare loop), ratio (render / bare). Before timing,
// each case checks that its output equals the channel-by-channel form within the float
// rounding of the ramp.
//
//   make bench        (Release build, then build/release/bin/bench-audio)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <vector>

#include "audio/TapRender.h"

using namespace lk;

namespace {

constexpr std::uint32_t kFrames = 512;

// Input and output samples in one block, half a page apart modulo 4096 so that neither loop
// pays for loads that alias recent stores.
struct Arena {
    Arena(std::size_t inSamples, std::size_t outSamples)
        : block(inSamples + outSamples + 2048 + 32),
          in(align(block.data())),
          out(align(in + inSamples + 512 + (4096 - (inSamples * 4) % 4096) / 4)),
          inSamples(inSamples),
          outSamples(outSamples) {}
    static float* align(float* p) {
        return reinterpret_cast<float*>((reinterpret_cast<std::uintptr_t>(p) + 63) &
                                        ~std::uintptr_t(63));
    }
    std::vector<float> block;
    float* in;
    float* out;
    std::size_t inSamples, outSamples;
};

// Lists over an arena: a stereo tap and an output of `channels`, each one interleaved buffer,
// or, `planar`, a buffer per channel as PipeWire's ports hand them over.
class Lists {
public:
    Lists(Arena& arena, std::uint32_t channels, bool planar)
        : in_(make(arena.in, arena.inSamples, 2, planar)),
          out_(make(arena.out, arena.outSamples, channels, planar)) {}
    const AudioBufferList& input() { return *list(in_); }
    AudioBufferList& output() { return *list(out_); }

private:
    static AudioBufferList* list(std::vector<std::uint64_t>& words) {
        return std::launder(reinterpret_cast<AudioBufferList*>(words.data()));
    }
    static std::vector<std::uint64_t> make(float* samples, std::size_t count,
                                           std::uint32_t channels, bool planar) {
        const std::uint32_t buffers = planar ? channels : 1;
        std::vector<std::uint64_t> words(bufferListSize(buffers) / sizeof(std::uint64_t) + 1);
        auto* l = new (words.data()) AudioBufferList{};
        l->numberBuffers = buffers;
        const std::size_t each = count / buffers;
        for (std::uint32_t b = 0; b < buffers; ++b) {
            l->buffers[b] = AudioBuffer{planar ? 1 : channels, std::uint32_t(each * sizeof(float)),
                                        samples + b * each};
        }
        return words;
    }
    std::vector<std::uint64_t> in_, out_;
};

struct Tap {
    std::atomic<std::uint32_t> target{floatBits(1.0f)};
    std::atomic<std::uint32_t> peak{0};
    float applied = 1.0f;
    TapRenderState state() { return {target, peak, applied, 0}; }
};

__attribute__((noinline)) void bare(const float* __restrict in, float* __restrict out,
                                    std::size_t n, float g) {
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = in[i] * g;
    }
}

void fill(float* v, std::size_t n) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = d(random);
    }
}

// Nanoseconds per call of `f` and of `g`, each the best of many batches timed in turn, so that
// both see the same machine load.
template <typename F, typename G>
std::pair<double, double> timePerCall(F&& f, G&& g) {
    const auto batch = [](auto&& call) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 500; ++i) {
            call();
        }
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                   .count() /
               500;
    };
    std::pair<double, double> best{1e300, 1e300};
    for (int round = 0; round < 200; ++round) {
        best.first = std::min(best.first, batch(f));
        best.second = std::min(best.second, batch(g));
    }
    return best;
}

// The per-channel form accumulates one rounding per frame; the vector path's gains differ from
// it by no more than that.
bool matchesPerChannel(std::uint32_t outChannels, bool planar, float applied, float target) {
    Arena fastArena(2 * kFrames, outChannels * kFrames);
    Arena referenceArena(2 * kFrames, outChannels * kFrames);
    fill(fastArena.in, fastArena.inSamples);
    fill(referenceArena.in, referenceArena.inSamples);
    Lists fast(fastArena, outChannels, planar), reference(referenceArena, outChannels, planar);
    Tap a, b;
    a.applied = b.applied = applied;
    a.target = b.target = floatBits(target);
    renderTap(fast.input(), fast.output(), a.state());
    renderTapPerChannel(reference.input(), reference.output(), b.state());
    const float tolerance = float(kFrames) * std::numeric_limits<float>::epsilon();
    for (std::size_t i = 0; i < fastArena.outSamples; ++i) {
        if (std::fabs(fastArena.out[i] - referenceArena.out[i]) > tolerance) {
            return false;
        }
    }
    return a.peak.load() == b.peak.load() && a.applied == b.applied;
}

// ramp: the target moves every buffer, so every buffer ramps; otherwise it stays put.
void run(benchmark::State& st, std::uint32_t outChannels, bool planar, bool ramp, bool perChannel) {
    constexpr float kSteady = 0.5f, kHigh = 0.9f, kLow = 0.1f;
    // Checked at the gains that are timed: at a gain of 1 a missing multiply would pass.
    if (!matchesPerChannel(outChannels, planar, kSteady, ramp ? kHigh : kSteady) ||
        (ramp && !matchesPerChannel(outChannels, planar, kHigh, kLow))) {
        st.SkipWithError("output differs from the per-channel algorithm");
        return;
    }
    Arena arena(2 * kFrames, outChannels * kFrames);
    fill(arena.in, arena.inSamples);
    Lists lists(arena, outChannels, planar);
    Tap tap;
    tap.applied = kSteady;
    tap.target = floatBits(kSteady);
    bool up = false;
    const auto render = perChannel ? &renderTapPerChannel : &renderTap;
    const auto cycle = [&] {
        if (ramp) {
            up = !up;
            tap.target.store(floatBits(up ? kHigh : kLow), std::memory_order_relaxed);
        }
        render(lists.input(), lists.output(), tap.state());
        benchmark::DoNotOptimize(arena.out);
        benchmark::ClobberMemory();
    };
    // The bare loop reads as many samples as it writes.
    Arena bareArena(arena.outSamples, arena.outSamples);
    fill(bareArena.in, bareArena.inSamples);
    const auto bareCycle = [&] {
        bare(bareArena.in, bareArena.out, bareArena.outSamples, kSteady);
        benchmark::DoNotOptimize(bareArena.out);
        benchmark::ClobberMemory();
    };
    for (auto _ : st) {
        cycle();
    }
    const auto [renderNs, bareNs] = timePerCall(cycle, bareCycle);
    st.counters["ns_per_buffer"] = renderNs;
    st.counters["bare_ns"] = bareNs;
    st.counters["ratio"] = renderNs / bareNs;
    st.counters["samples"] = double(arena.outSamples);
}

}  // namespace

BENCHMARK_CAPTURE(run, stereo_ramp, 2u, false, true, false);
BENCHMARK_CAPTURE(run, stereo_steady, 2u, false, false, false);
BENCHMARK_CAPTURE(run, quad_ramp, 4u, false, true, false);
BENCHMARK_CAPTURE(run, quad_steady, 4u, false, false, false);
BENCHMARK_CAPTURE(run, planar_stereo_ramp, 2u, true, true, false);
BENCHMARK_CAPTURE(run, planar_stereo_steady, 2u, true, false, false);
// The channel-by-channel form, for comparison.
BENCHMARK_CAPTURE(run, per_channel_stereo_ramp, 2u, false, true, true);
BENCHMARK_CAPTURE(run, per_channel_quad_ramp, 4u, false, true, true);
BENCHMARK_CAPTURE(run, per_channel_planar_stereo_ramp, 2u, true, true, true);

BENCHMARK_MAIN();
