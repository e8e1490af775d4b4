/*
 * Carries audio from a capture stream to a playback stream through ring_, with block_ processing
 * it on the way. connect() creates both streams and connects them; from then on capture() pushes
 * incoming samples, and playback() pops them, hands them to block_ along with the output buffer,
 * and measures the result. State changes of either stream set the streaming and failure flags and
 * signal the loop for waiters. The level goes out through an atomic, so outputLevel() needs no
 * lock.
 */
#include "platform/linux/pipewire/StreamPair.h"

#include <spa/param/audio/format-utils.h>
#include <spa/pod/builder.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/linux/pipewire/PwThreadLoop.h"

namespace lk {

namespace {

AudioBufferList* listAt(std::byte* storage) {
    return reinterpret_cast<AudioBufferList*>(storage);
}

}  // namespace

// All memory is allocated here for the largest cycle, kMaxFrames, because the process callbacks
// must not allocate. The ring has room for four such cycles. The input list has two slots, device
// inputs and tap, and the output list one.
StreamPair::StreamPair(PwThreadLoop& loop, Config config, IOBlock block)
    : loop_(loop),
      config_(std::move(config)),
      block_(std::move(block)),
      ring_(std::size_t(kMaxFrames) * kTapChannels * 4),
      tapScratch_(std::make_unique<float[]>(std::size_t(kMaxFrames) * kTapChannels)),
      inputScratch_(std::make_unique<float[]>(std::size_t(kMaxFrames) *
                                              std::size_t(std::max(config_.deviceInputs, 1)))),
      inputList_(std::make_unique<std::byte[]>(bufferListSize(2))),
      outputList_(std::make_unique<std::byte[]>(bufferListSize(1))) {
    // The static callbacks receive a Side, not the pair, and come back to this object through
    // owner.
    capture_.owner = playback_.owner = this;
    capture_.capture = true;
    new (inputList_.get()) AudioBufferList{};
    new (outputList_.get()) AudioBufferList{};
}

StreamPair::~StreamPair() {
    // Destroying a stream removes it from the real-time loop before it returns, so no
    // callback runs past this point.
    for (Side* side : {&capture_, &playback_}) {
        if (side->stream) {
            // The hook was added only if connectSide ran for this side. It is removed before the
            // stream is destroyed, so the state changes of the teardown do not reach
            // onStateChanged.
            if (side->listening) {
                spa_hook_remove(&side->hook);
            }
            pw_stream_destroy(side->stream);
            side->stream = nullptr;
        }
    }
}

bool StreamPair::connect() {
    const QByteArray group = config_.name.toUtf8();
    const QByteArray captureName = (config_.name + QStringLiteral(".capture")).toUtf8();
    const QByteArray playbackName = (config_.name + QStringLiteral(".playback")).toUtf8();
    const QByteArray tapSerial = QByteArray::number(qulonglong(config_.tapSerial));
    const QByteArray sinkSerial = QByteArray::number(qulonglong(config_.sinkSerial));

    // Fixed names, nothing for the session manager to remember, and no media role (volumes
    // are saved per role).
    capture_.stream = pw_stream_new(
        loop_.core(), captureName.constData(),
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture",
                          PW_KEY_NODE_NAME, captureName.constData(), PW_KEY_NODE_DESCRIPTION,
                          "Larkspindle", PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_TARGET_OBJECT,
                          tapSerial.constData(), PW_KEY_NODE_DONT_RECONNECT, "true",
                          PW_KEY_NODE_GROUP, group.constData(), "state.restore-props", "false",
                          "state.restore-target", "false", nullptr));
    playback_.stream = pw_stream_new(
        loop_.core(), playbackName.constData(),
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                          PW_KEY_NODE_NAME, playbackName.constData(), PW_KEY_NODE_DESCRIPTION,
                          "Larkspindle", PW_KEY_TARGET_OBJECT, sinkSerial.constData(),
                          PW_KEY_NODE_GROUP, group.constData(), "state.restore-props", "false",
                          "state.restore-target", "false", nullptr));
    // One stream may exist without the other here; the destructor handles each on its own.
    if (!capture_.stream || !playback_.stream) {
        failed_ = true;
        return false;
    }
    // If the capture side fails, the playback side is not connected.
    return connectSide(capture_, kTapChannels) && connectSide(playback_, config_.outputChannels);
}

bool StreamPair::connectSide(Side& side, int channels) {
    static const pw_stream_events captureEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &StreamPair::onStateChanged;
        e.process = &StreamPair::onCaptureProcess;
        return e;
    }();
    static const pw_stream_events playbackEvents = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.state_changed = &StreamPair::onStateChanged;
        e.process = &StreamPair::onPlaybackProcess;
        return e;
    }();
    // Added before connecting, so the first state changes are seen too.
    pw_stream_add_listener(side.stream, &side.hook, side.capture ? &captureEvents : &playbackEvents,
                           &side);
    side.listening = true;

    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = std::uint32_t(config_.rate);
    // At least one channel is offered, even for a count of 0; playback() raises its own count in
    // the same way.
    info.channels = std::uint32_t(std::clamp(channels, 1, int(SPA_AUDIO_MAX_CHANNELS)));
    if (info.channels == 2) {
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
    } else if (info.channels == 1) {
        info.position[0] = SPA_AUDIO_CHANNEL_MONO;
    } else {
        // Beyond stereo the channels carry no speaker positions, so they are passed by index and
        // not mixed by role.
        info.flags = SPA_AUDIO_FLAG_UNPOSITIONED;
    }
    // The only format offered is interleaved float at the configured rate, so the callbacks can
    // treat buffers as plain float arrays. The pod lies in the stack buffer above, which must last
    // until pw_stream_connect returns.
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    // Mapped buffers are what give the callbacks a usable data pointer, and RT_PROCESS runs them
    // on the data thread instead of the main loop.
    const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                       PW_STREAM_FLAG_RT_PROCESS);
    const int res =
        pw_stream_connect(side.stream, side.capture ? SPA_DIRECTION_INPUT : SPA_DIRECTION_OUTPUT,
                          PW_ID_ANY, flags, params, 1);
    if (res < 0) {
        failed_ = true;
        return false;
    }
    return true;
}

float StreamPair::outputLevel() const {
    return std::bit_cast<float>(levelBits_.load(std::memory_order_relaxed));
}

void StreamPair::onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
    auto* side = static_cast<Side*>(data);
    StreamPair* self = side->owner;
    const bool streaming = state == PW_STREAM_STATE_STREAMING;
    (side->capture ? self->captureStreaming_ : self->playbackStreaming_) = streaming;
    // An unconnected stream counts as failed as well as one in error, and failed_ is not reset by
    // a later state.
    if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
        self->failed_ = true;
    }
    self->loop_.signal();
}

void StreamPair::onCaptureProcess(void* data) {
    static_cast<Side*>(data)->owner->capture();
}

void StreamPair::onPlaybackProcess(void* data) {
    static_cast<Side*>(data)->owner->playback();
}

// Real-time: no lock, no allocation, no system call from here on.
void StreamPair::capture() {
    pw_buffer* buffer = pw_stream_dequeue_buffer(capture_.stream);
    if (!buffer) {
        return;
    }
    const spa_data& data = buffer->buffer->datas[0];
    if (data.data && data.chunk && data.maxsize > 0) {
        // Offset and size come from the producer of the buffer and are cut to its real extent:
        // with maxsize 4096, offset 1024 and size 4096, only 3072 bytes are read.
        const std::uint32_t offset = std::min(data.chunk->offset, data.maxsize);
        const std::uint32_t size = std::min(data.chunk->size, data.maxsize - offset);
        const auto* samples =
            reinterpret_cast<const float*>(static_cast<const std::byte*>(data.data) + offset);
        // If the ring is full, the samples that do not fit are dropped; waiting is not possible
        // here.
        ring_.push(samples, size / sizeof(float));
    }
    // Returned even when nothing was read, otherwise the stream would run out of buffers.
    pw_stream_queue_buffer(capture_.stream, buffer);
}

void StreamPair::playback() {
    pw_buffer* buffer = pw_stream_dequeue_buffer(playback_.stream);
    if (!buffer) {
        return;
    }
    spa_data& data = buffer->buffer->datas[0];
    const auto outChannels = std::uint32_t(std::max(config_.outputChannels, 1));
    const std::uint32_t stride = outChannels * sizeof(float);
    if (!data.data || !data.chunk) {
        pw_stream_queue_buffer(playback_.stream, buffer);
        return;
    }
    // The buffer's size is the upper bound and the request, if there is one, lowers it: 8192 bytes
    // at a stride of 8 hold 1024 frames, and a request for 256 gives 256. The kMaxFrames limit
    // after that protects the scratch buffers.
    std::uint32_t frames = data.maxsize / stride;
    if (buffer->requested > 0) {
        frames = std::uint32_t(std::min<std::uint64_t>(frames, buffer->requested));
    }
    frames = std::min(frames, kMaxFrames);

    // Both streams share one driver, so the ring holds about one cycle; more than two means
    // the capture side ran ahead (start-up, a quantum change): drop the oldest to keep the
    // added latency bounded.
    const std::size_t wanted = std::size_t(frames) * kTapChannels;
    const std::size_t queued = ring_.available();
    // With 512 samples wanted and 1100 queued, 588 are skipped and exactly one cycle remains; with
    // 1024 queued nothing is dropped.
    if (queued > 2 * wanted) {
        ring_.skip(queued - wanted);
    }
    const std::size_t got = ring_.pop(tapScratch_.get(), wanted);
    // If the capture side is behind, the rest of the cycle is silence and not samples left from
    // the previous one.
    std::fill(tapScratch_.get() + got, tapScratch_.get() + wanted, 0.0f);

    AudioBufferList* input = listAt(inputList_.get());
    AudioBuffer* inputs = input->buffers;
    std::uint32_t count = 0;
    // Device inputs, when configured, take the first slot and are always silent, so the tap is at
    // index 1 with them and at index 0 without.
    if (config_.deviceInputs > 0) {
        const std::size_t n = std::size_t(frames) * std::size_t(config_.deviceInputs);
        std::fill(inputScratch_.get(), inputScratch_.get() + n, 0.0f);
        inputs[count++] = AudioBuffer{std::uint32_t(config_.deviceInputs),
                                      std::uint32_t(n * sizeof(float)), inputScratch_.get()};
    }
    inputs[count++] = AudioBuffer{std::uint32_t(kTapChannels),
                                  std::uint32_t(wanted * sizeof(float)), tapScratch_.get()};
    input->numberBuffers = count;

    AudioBufferList* output = listAt(outputList_.get());
    output->numberBuffers = 1;
    // Points at the stream's own buffer, so block_ writes its output in place.
    output->buffers[0] = AudioBuffer{outChannels, frames * stride, data.data};

    pw_time time{};
    pw_stream_get_time_n(playback_.stream, &time, sizeof(time));
    // The block gets the position of its first frame, so cycles of 256 frames start at 0, 256,
    // 512; the count advances only afterwards.
    const AudioTimeStamp now{sampleTime_, std::uint64_t(std::max<std::int64_t>(time.now, 0))};
    sampleTime_ += frames;
    if (block_) {
        block_(now, *input, *output);
    } else {
        // Without a block the buffer is cleared, as it may still hold old audio. With one, filling
        // the whole output is the block's job.
        std::memset(data.data, 0, std::size_t(frames) * stride);
    }

    const auto* played = static_cast<const float*>(data.data);
    const std::size_t samples = std::size_t(frames) * outChannels;
    double sum = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        sum += double(played[i]) * played[i];
    }
    // Smooths the mean square over cycles: from 0, a steady 0.25 gives 0.05, then 0.09, so the
    // stored level is about 0.22, then 0.3. An empty cycle keeps the old value and avoids dividing
    // by zero.
    if (samples > 0) {
        meanSquare_ = 0.8 * meanSquare_ + 0.2 * (sum / double(samples));
    }
    levelBits_.store(std::bit_cast<std::uint32_t>(float(std::sqrt(meanSquare_))),
                     std::memory_order_relaxed);

    // The chunk tells the stream how many bytes are valid, so it must be set before the buffer is
    // queued: 256 frames at a stride of 8 are 2048 bytes.
    data.chunk->offset = 0;
    data.chunk->stride = std::int32_t(stride);
    data.chunk->size = frames * stride;
    pw_stream_queue_buffer(playback_.stream, buffer);
}

}  // namespace lk
