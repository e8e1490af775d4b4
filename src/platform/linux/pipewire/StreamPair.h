// The aggregate device at work: a capture stream on a tap sink's monitor and a playback
// stream to the real sink, in one node group so one driver clocks both. The capture callback
// fills a preallocated ring; the playback callback drains it into the IO block's input and
// hands the block the playback buffer as its output, once per cycle, on PipeWire's real-time
// thread. Construct, connect and destroy with the loop locked.
#pragma once

#include <pipewire/pipewire.h>

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/AudioHardware.h"
#include "platform/linux/pipewire/SpscRing.h"

namespace lk {

class PwThreadLoop;

class StreamPair {
public:
    struct Config {
        QString name;  // node names derive from it; also the node group
        std::uint64_t tapSerial = 0;
        std::uint64_t sinkSerial = 0;
        int outputChannels = 2;
        int deviceInputs = 0;  // leading input channels that stand for the device's own inputs
        int rate = 48000;
    };

    StreamPair(PwThreadLoop& loop, Config config, IOBlock block);
    ~StreamPair();
    StreamPair(const StreamPair&) = delete;
    StreamPair& operator=(const StreamPair&) = delete;

    bool connect();
    bool isStreaming() const { return captureStreaming_ && playbackStreaming_; }
    bool failed() const { return failed_; }
    // RMS of what the IO block played, averaged over the last few cycles; any thread.
    float outputLevel() const;

    // Largest buffer handled per cycle, in frames.
    static constexpr std::uint32_t kMaxFrames = 8192;
    static constexpr int kTapChannels = 2;

private:
    struct Side {
        StreamPair* owner = nullptr;
        pw_stream* stream = nullptr;
        spa_hook hook{};
        bool listening = false;
        bool capture = false;
    };

    static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state,
                               const char* error);
    static void onCaptureProcess(void* data);
    static void onPlaybackProcess(void* data);

    bool connectSide(Side& side, int channels);
    void capture();
    void playback();

    PwThreadLoop& loop_;
    Config config_;
    IOBlock block_;
    Side capture_;
    Side playback_;
    bool captureStreaming_ = false;
    bool playbackStreaming_ = false;
    bool failed_ = false;

    // Real-time side: allocated here, only touched by the process callbacks.
    SpscRing ring_;
    std::unique_ptr<float[]> tapScratch_;
    std::unique_ptr<float[]> inputScratch_;
    std::unique_ptr<std::byte[]> inputList_;
    std::unique_ptr<std::byte[]> outputList_;
    double sampleTime_ = 0;
    double meanSquare_ = 0;
    std::atomic<std::uint32_t> levelBits_{0};
};

}  // namespace lk
