/*
 * Renders one audio cycle from a tap's input to the output, scaling by a gain ramp and recording
 * the input's peak. A cycle reads the target gain once, ramps to it from the gain the last cycle
 * ended on, and then stores the target as the start of the next ramp. A stereo tap with a single
 * output buffer of two or four channels goes straight to a vector kernel. Other layouts are walked
 * channel by channel, with a mono kernel where the samples are contiguous.
 */
#include "audio/TapRender.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace lk {

std::uint32_t floatBits(float value) noexcept {
    return std::bit_cast<std::uint32_t>(value);
}
float bitsFloat(std::uint32_t bits) noexcept {
    return std::bit_cast<float>(bits);
}

std::uint32_t channelTotal(const AudioBufferList& list) noexcept {
    std::uint32_t total = 0;
    for (std::uint32_t b = 0; b < list.numberBuffers; ++b) {
        total += list.buffers[b].numberChannels;
    }
    return total;
}

std::optional<ChannelLocation> channel(std::uint32_t index, const AudioBufferList& list) noexcept {
    std::uint32_t first = 0;  // channels of the earlier buffers
    for (std::uint32_t b = 0; b < list.numberBuffers; ++b) {
        const AudioBuffer& buffer = list.buffers[b];
        // With buffers of 2 and 4 channels, index 3 fails 3 < 2, then passes 3 < 6 and becomes
        // offset 1 in the second buffer. A buffer without channels cannot pass, so the division
        // below does not meet a zero.
        if (index < first + buffer.numberChannels) {
            if (buffer.data == nullptr) {
                return std::nullopt;
            }
            // Samples are four-byte floats: 4096 bytes over 2 channels make 512 frames, and a
            // partial frame at the end is dropped.
            return ChannelLocation{static_cast<float*>(buffer.data) + (index - first),
                                   buffer.numberChannels,
                                   buffer.dataByteSize / 4 / buffer.numberChannels};
        }
        first += buffer.numberChannels;
    }
    return std::nullopt;
}

namespace {

// The gains at both ends of one cycle, held in a copy so that all channels ramp alike even if the
// main thread moves the target meanwhile.
struct Cycle {
    float target;
    float applied;
};

Cycle beginCycle(const TapRenderState& state) noexcept {
    // Relaxed order is enough, as the gain stands alone and no other data is published with it.
    return {bitsFloat(state.targetGain.load(std::memory_order_relaxed)), state.appliedGain};
}

// Only the callback writes the peak, so a load and a store are enough.
void raisePeak(const TapRenderState& state, float peak) noexcept {
    if (peak > bitsFloat(state.peakBits.load(std::memory_order_relaxed))) {
        state.peakBits.store(floatBits(peak), std::memory_order_relaxed);
    }
}

void zeroChannel(const ChannelLocation& out) noexcept {
    for (std::uint32_t k = 0; k < out.frames; ++k) {
        out.base[std::size_t(k) * out.stride] = 0.0f;
    }
}

float larger(float peak, float s) noexcept {
    // A NaN sample fails the comparison below and leaves the peak as it was.
    const float a = s < 0.0f ? -s : s;
    return a > peak ? a : peak;
}

// One contiguous channel into another, out[k] = in[k] × g(k); the peak of the n inputs.
using MonoKernel = float (*)(const float* in, float* out, std::uint32_t n, float applied,
                             float step) noexcept;

void perChannel(const AudioBufferList& input, AudioBufferList& output, const TapRenderState& state,
                Cycle cycle, MonoKernel mono = nullptr) noexcept {
    // Each channel ramps from the same applied gain, so appliedGain is left to the caller, who
    // stores it after the last channel.
    const std::uint32_t inTotal = channelTotal(input);
    // The test keeps the unsigned subtraction from wrapping when the input has fewer channels than
    // are skipped. The resulting 0 also avoids a modulo by zero below and gives silence.
    const std::uint32_t tapChannels =
        inTotal > state.skipChannels ? inTotal - state.skipChannels : 0;
    const std::uint32_t outChannels = channelTotal(output);
    for (std::uint32_t i = 0; i < outChannels; ++i) {
        const std::optional<ChannelLocation> out = channel(i, output);
        if (!out) {
            continue;
        }
        // With 2 skipped channels and a stereo tap, outputs 0 to 3 read input channels 2, 3, 2 and
        // 3.
        const std::optional<ChannelLocation> in =
            tapChannels > 0 ? channel(state.skipChannels + i % tapChannels, input) : std::nullopt;
        if (!in) {
            zeroChannel(*out);
            continue;
        }
        const std::uint32_t n = in->frames < out->frames ? in->frames : out->frames;
        // From gain 0 to 1 over 4 frames the step is 0.25 and the frames get 0, 0.25, 0.5 and
        // 0.75; the target itself is first used by the next cycle.
        const float step = n == 0 ? 0.0f : (cycle.target - cycle.applied) / float(n);
        float peak = 0.0f;
        // The kernel takes no stride, so both channels must have a buffer to themselves.
        if (mono && in->stride == 1 && out->stride == 1) {
            peak = mono(in->base, out->base, n, cycle.applied, step);
        } else {
            float g = cycle.applied;
            for (std::uint32_t k = 0; k < n; ++k) {
                const float s = in->base[std::size_t(k) * in->stride];
                peak = larger(peak, s);
                out->base[std::size_t(k) * out->stride] = s * g;
                g += step;
            }
        }
        for (std::uint32_t k = n; k < out->frames; ++k) {
            out->base[std::size_t(k) * out->stride] = 0.0f;
        }
        raisePeak(state, peak);
    }
}

// The vectorised layouts: the tap is one interleaved stereo buffer and the output one
// interleaved buffer of 2 or 4 channels. The gain of frame k equals the per-channel form's
// running sum applied + step + step + … up to float rounding.
#if defined(__GNUC__)
#define LK_VECTOR_RENDER 1
using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));

inline F4 load4(const float* p) noexcept {
    F4 v;
    // Copying the bytes accepts any float address, where a direct vector load would require
    // 16-byte alignment.
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store4(float* p, F4 v) noexcept {
    std::memcpy(p, &v, sizeof v);
}
inline F4 abs4(F4 v) noexcept {
    // The vector casts reinterpret bits instead of converting values, so the mask just clears each
    // lane's sign.
    return F4(I4(v) & 0x7fffffff);
}
inline F4 max4(F4 peak, F4 a) noexcept {
    return a > peak ? a : peak;
}
inline float lanesMax(F4 v) noexcept {
    float m = 0.0f;
    for (int i = 0; i < 4; ++i) {
        m = v[i] > m ? v[i] : m;
    }
    return m;
}

inline F4 splat(float v) noexcept {
    return F4{} + v;
}

// out[Ck + c] = in[Ck + c] × g(k) for C interleaved channels, one or two, sixteen frames a
// round; the gain of a round's first frame advances by one addition per round, and the peak is
// kept in independent lanes.
template <std::uint32_t C, bool Ramp>
float sameLayout(const float* in, float* out, std::uint32_t n, float applied, float step) noexcept {
    static_assert(C == 1 || C == 2);
    // A round of sixteen frames fills 4 vectors for one channel and 8 for two.
    constexpr int kVectors = 16 * C / 4;
    // Gives each lane the gain of its own frame. Mono lanes are frames 0, 1, 2, 3; stereo lanes
    // are left and right of frame 0, then of frame 1, so a pair shares one gain.
    const F4 offsets = (C == 1 ? F4{0.0f, 1.0f, 2.0f, 3.0f} : F4{0.0f, 0.0f, 1.0f, 1.0f}) * step;
    // A vector holds 4 mono or 2 stereo frames, and the gain moves by as many steps.
    const F4 next = splat(float(4 / C) * step);
    const F4 advance = splat(16.0f * step);
    F4 base = splat(applied) + offsets;
    F4 p[4] = {};
    std::uint32_t k = 0;
    for (; k + 16 <= n; k += 16) {
        const float* s = in + C * k;
        float* d = out + C * k;
        // Starting again from base keeps the rounding of additions inside a round out of later
        // rounds.
        F4 g = base;
        F4 v[kVectors];
        for (int i = 0; i < kVectors; ++i) {
            v[i] = load4(s + 4 * i);
        }
        for (int i = 0; i < kVectors; ++i) {
            if constexpr (Ramp) {
                store4(d + 4 * i, v[i] * g);
                g += next;
            } else {
                store4(d + 4 * i, v[i] * base);
            }
        }
        if constexpr (Ramp) {
            base += advance;
        }
        for (int i = 0; i < kVectors; ++i) {
            // The peak comes from the loaded input, so the gain does not affect it. In stereo,
            // vectors 0 and 4 share p[0], 1 and 5 share p[1], and so on.
            p[i % 4] = max4(p[i % 4], abs4(v[i]));
        }
    }
    float peak = lanesMax(max4(max4(p[0], p[1]), max4(p[2], p[3])));
    // Handles the last 0 to 15 frames: with n = 37 the rounds cover frames 0 to 31 and this loop
    // 32 to 36. The gain is worked out from k, as no running sum is at hand.
    for (; k < n; ++k) {
        const float g = Ramp ? applied + float(k) * step : applied;
        for (std::uint32_t ch = 0; ch < C; ++ch) {
            const float v = in[C * k + ch];
            peak = larger(peak, v);
            out[C * k + ch] = v * g;
        }
    }
    return peak;
}

// out[4k + c] = in[2k + c mod 2] × g(k): each stereo product is written twice, eight frames
// a round.
template <bool Ramp>
float stereoToQuad(const float* in, float* out, std::uint32_t n, float applied,
                   float step) noexcept {
    const F4 offsets = F4{0.0f, 0.0f, 1.0f, 1.0f} * step;
    const F4 two = splat(2.0f * step);
    const F4 advance = splat(8.0f * step);
    F4 base = splat(applied) + offsets;
    F4 p0 = {}, p1 = {};
    std::uint32_t k = 0;
    for (; k + 8 <= n; k += 8) {
        const float* s = in + 2 * k;
        float* d = out + 4 * k;
        F4 g = base;
        F4 v[4];
        for (int i = 0; i < 4; ++i) {
            v[i] = load4(s + 4 * i);
        }
        for (int i = 0; i < 4; ++i) {
            F4 x;
            if constexpr (Ramp) {
                x = v[i] * g;
                g += two;
            } else {
                x = v[i] * base;
            }
            // If x holds L0 R0 L1 R1, these two stores write L0 R0 L0 R0 and L1 R1 L1 R1, so four
            // input samples fill eight output samples.
            store4(d + 8 * i, __builtin_shufflevector(x, x, 0, 1, 0, 1));
            store4(d + 8 * i + 4, __builtin_shufflevector(x, x, 2, 3, 2, 3));
        }
        if constexpr (Ramp) {
            base += advance;
        }
        p0 = max4(p0, max4(abs4(v[0]), abs4(v[1])));
        p1 = max4(p1, max4(abs4(v[2]), abs4(v[3])));
    }
    float peak = lanesMax(max4(p0, p1));
    for (; k < n; ++k) {
        const float g = Ramp ? applied + float(k) * step : applied;
        for (std::uint32_t ch = 0; ch < 2; ++ch) {
            const float v = in[2 * k + ch];
            peak = larger(peak, v);
            out[4 * k + ch] = out[4 * k + ch + 2] = v * g;
        }
    }
    return peak;
}

// PipeWire's layout, one buffer per channel.
float monoToMono(const float* in, float* out, std::uint32_t n, float applied, float step) noexcept {
    return step != 0.0f ? sameLayout<1, true>(in, out, n, applied, step)
                        : sameLayout<1, false>(in, out, n, applied, step);
}
#endif

}  // namespace

void renderTapPerChannel(const AudioBufferList& input, AudioBufferList& output,
                         const TapRenderState& state) noexcept {
    const Cycle cycle = beginCycle(state);
    perChannel(input, output, state, cycle);
    state.appliedGain = cycle.target;
}

void renderTap(const AudioBufferList& input, AudioBufferList& output,
               const TapRenderState& state) noexcept {
    const Cycle cycle = beginCycle(state);
#ifdef LK_VECTOR_RENDER
    // The tap must be exactly the last buffer of the input, stereo; the output one buffer.
    const std::uint32_t inTotal = channelTotal(input);
    const AudioBuffer* tap =
        input.numberBuffers > 0 ? &input.buffers[input.numberBuffers - 1] : nullptr;
    const AudioBuffer* out = output.numberBuffers == 1 ? &output.buffers[0] : nullptr;
    // The channel total shows that the skipped channels end exactly where the last buffer begins,
    // so the tap starts at that buffer's first sample.
    if (tap && out && tap->numberChannels == 2 && inTotal == state.skipChannels + 2 && tap->data &&
        out->data && (out->numberChannels == 2 || out->numberChannels == 4)) {
        const std::uint32_t inFrames = tap->dataByteSize / 4 / 2;
        const std::uint32_t outFrames = out->dataByteSize / 4 / out->numberChannels;
        const std::uint32_t n = inFrames < outFrames ? inFrames : outFrames;
        const float step = n == 0 ? 0.0f : (cycle.target - cycle.applied) / float(n);
        const auto* in = static_cast<const float*>(tap->data);
        auto* o = static_cast<float*>(out->data);
        const bool ramp = step != 0.0f;
        float peak;
        if (out->numberChannels == 2) {
            peak = ramp ? sameLayout<2, true>(in, o, n, cycle.applied, step)
                        : sameLayout<2, false>(in, o, n, cycle.applied, step);
        } else {
            peak = ramp ? stereoToQuad<true>(in, o, n, cycle.applied, step)
                        : stereoToQuad<false>(in, o, n, cycle.applied, step);
        }
        // With 480 input and 512 output stereo frames, clearing starts at sample 960 and covers 64
        // floats; with equal lengths it covers none.
        std::memset(o + std::size_t(n) * out->numberChannels, 0,
                    std::size_t(outFrames - n) * out->numberChannels * sizeof(float));
        raisePeak(state, peak);
        // Storing the target, not the ramp's last sum, keeps rounding from building up over
        // cycles.
        state.appliedGain = cycle.target;
        return;
    }
    perChannel(input, output, state, cycle, &monoToMono);
#else
    perChannel(input, output, state, cycle);
#endif
    state.appliedGain = cycle.target;
}

}  // namespace lk
