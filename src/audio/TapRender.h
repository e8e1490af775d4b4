// The body of a tap's real-time IO callback, and the buffer-list walking it needs. Everything
// here runs on the audio thread: no allocation, no lock, no system call.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/AudioTypes.h"

namespace lk {

// Where one channel lives inside a list of interleaved float buffers.
struct ChannelLocation {
    float* base = nullptr;     // first sample of the channel
    std::uint32_t stride = 0;  // samples from one frame to the next
    std::uint32_t frames = 0;
    bool operator==(const ChannelLocation&) const = default;
};

// The sum of the channel counts of every buffer.
std::uint32_t channelTotal(const AudioBufferList& list) noexcept;

// Channel `index`, counting across buffers; absent past the last channel, or when its buffer
// has no data or no channels.
std::optional<ChannelLocation> channel(std::uint32_t index, const AudioBufferList& list) noexcept;

// Float values travel between threads as their bit patterns in 32-bit atomics.
std::uint32_t floatBits(float value) noexcept;
float bitsFloat(std::uint32_t bits) noexcept;

// What the callback shares with the main thread (the two atomics) and what it keeps for
// itself between cycles.
struct TapRenderState {
    std::atomic<std::uint32_t>& targetGain;
    std::atomic<std::uint32_t>& peakBits;
    float& appliedGain;
    std::uint32_t skipChannels;
};

// One audio cycle: copies the tap's channels (the input channels after `skipChannels`) to every
// output channel, repeating them across wider outputs, ramping linearly from the applied gain
// to the target gain over the buffer, zero-filling what the input does not cover, and raising
// the peak of the input. Common interleaved layouts, and channels that each have a buffer of
// their own, take a vectorised path with the same result up to the float rounding of the ramp.
void renderTap(const AudioBufferList& input, AudioBufferList& output,
               const TapRenderState& state) noexcept;

// The same cycle, channel by channel as written out above, for every layout. The reference the
// fast path is checked against.
void renderTapPerChannel(const AudioBufferList& input, AudioBufferList& output,
                         const TapRenderState& state) noexcept;

}  // namespace lk
