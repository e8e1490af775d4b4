#include "platform/linux/pipewire/TapFilter.h"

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

const char* const kTapPositions[TapFilter::kTapChannels] = {"FL", "FR"};

}  // namespace

TapFilter::TapFilter(PwThreadLoop& loop, Config config)
    : loop_(loop),
      config_(std::move(config)),
      inputList_(std::make_unique<std::byte[]>(
          bufferListSize(1 + std::max<std::uint32_t>(std::uint32_t(outputCount()), kTapChannels)))),
      outputList_(std::make_unique<std::byte[]>(
          bufferListSize(std::max<std::uint32_t>(std::uint32_t(outputCount()), 1)))) {
    new (inputList_.get()) AudioBufferList{};
    new (outputList_.get()) AudioBufferList{};
}

TapFilter::~TapFilter() {
    // The data thread may be inside a cycle right now, using port buffers that the server
    // frees (and shrinks) as soon as our links go, and that deactivating or destroying the
    // filter unmaps: first make every later cycle leave the buffers alone and wait out the one
    // in flight, then take the links and the node down.
    onChange_ = nullptr;  // nothing of ours reacts to our own teardown
    quiesce();
    links_.clear();
    if (filter_) {
        pw_filter_set_active(filter_, false);
        if (listening_) {
            spa_hook_remove(&hook_);
        }
        pw_filter_destroy(filter_);
        filter_ = nullptr;
    }
}

void TapFilter::quiesce() {
    if (live_.exchange(false, std::memory_order_acq_rel) && filter_) {
        fence();
    }
}

void TapFilter::setBlock(const IOBlock* block) {
    block_.store(block, std::memory_order_release);
    fence();
}

void TapFilter::fence() {
    pw_context* context = pw_core_get_context(loop_.core());
    pw_data_loop* data = context ? pw_context_get_data_loop(context) : nullptr;
    if (!data) {
        return;
    }
    // Runs on the data thread between two cycles, or here when that thread is not running.
    pw_data_loop_invoke(
        data, [](spa_loop*, bool, std::uint32_t, const void*, std::size_t, void*) { return 0; }, 0,
        nullptr, 0, true, nullptr);
}

QString TapFilter::inputPortName(std::size_t leg, int channel) {
    const QString prefix =
        leg == 0 ? QStringLiteral("input_") : QStringLiteral("input_%1_").arg(leg);
    return prefix + QLatin1String(kTapPositions[channel]);
}

std::size_t TapFilter::outputCount() const {
    std::size_t n = 0;
    for (const Leg& leg : config_.legs) {
        n += leg.sinkPorts.size();
    }
    return n;
}

bool TapFilter::connect() {
    const QByteArray group = config_.name.toUtf8();
    const QByteArray nodeName = (config_.name + QStringLiteral(".filter")).toUtf8();
    // It plays into the real sink, so it is a playback stream of ours to the process list;
    // the session manager neither links it (we do) nor remembers anything of it.
    filter_ = pw_filter_new(
        loop_.core(), nodeName.constData(),
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Filter",
                          PW_KEY_MEDIA_CLASS, "Stream/Output/Audio", PW_KEY_NODE_NAME,
                          nodeName.constData(), PW_KEY_NODE_DESCRIPTION, "Larkspindle",
                          PW_KEY_NODE_AUTOCONNECT, "false", PW_KEY_NODE_DONT_RECONNECT, "true",
                          PW_KEY_NODE_GROUP, group.constData(), "state.restore-props", "false",
                          "state.restore-target", "false", nullptr));
    if (!filter_) {
        failed_ = true;
        return false;
    }
    static const pw_filter_events events = [] {
        pw_filter_events e{};
        e.version = PW_VERSION_FILTER_EVENTS;
        e.state_changed = &TapFilter::onStateChanged;
        e.process = &TapFilter::onProcess;
        e.add_buffer = &TapFilter::onAddBuffer;
        e.remove_buffer = &TapFilter::onRemoveBuffer;
        return e;
    }();
    pw_filter_add_listener(filter_, &hook_, &events, this);
    listening_ = true;

    auto addPort = [&](pw_direction direction, const QByteArray& name, const QByteArray& channel) {
        void* port = pw_filter_add_port(
            filter_, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, sizeof(PortState),
            pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME,
                              name.constData(), PW_KEY_AUDIO_CHANNEL, channel.constData(), nullptr),
            nullptr, 0);
        if (port) {
            new (port) PortState{this};
        }
        return port;
    };
    for (std::size_t l = 0; l < config_.legs.size(); ++l) {
        const Leg& leg = config_.legs[l];
        for (int c = 0; c < kTapChannels; ++c) {
            void* port =
                addPort(PW_DIRECTION_INPUT, inputPortName(l, c).toUtf8(), kTapPositions[c]);
            if (!port) {
                failed_ = true;
                return false;
            }
            inPorts_.push_back(port);
            inBuffers_.push_back(nullptr);
            tapBuffers_.push_back(AudioBuffer{1, 0, nullptr});
        }
        const QString prefix =
            l == 0 ? QStringLiteral("output_") : QStringLiteral("output_%1_").arg(l);
        for (std::size_t i = 0; i < leg.sinkPorts.size(); ++i) {
            const QString channel = i < leg.sinkChannels.size() ? leg.sinkChannels[i] : QString();
            QByteArray name = (prefix + channel).toUtf8();
            // Links find our ports by name, so each must be unique.
            if (channel.isEmpty() || std::count(outNames_.begin(), outNames_.end(), name) > 0) {
                name = (prefix + QString::number(i)).toUtf8();
            }
            outNames_.push_back(name);
            void* port = addPort(PW_DIRECTION_OUTPUT, name, channel.toUtf8());
            if (!port) {
                failed_ = true;
                return false;
            }
            outPorts_.push_back(port);
            outBuffers_.push_back(nullptr);
            outLeg_.push_back(std::uint32_t(l));
        }
    }
    if (pw_filter_connect(filter_, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) < 0) {
        failed_ = true;
        return false;
    }
    return true;
}

bool TapFilter::link(const std::vector<std::vector<std::uint32_t>>& tapPorts) {
    if (!nodeId_ || failed_ || tapPorts.size() != config_.legs.size()) {
        failed_ = true;
        return false;
    }
    std::size_t out = 0;
    for (std::size_t l = 0; l < config_.legs.size(); ++l) {
        const Leg& leg = config_.legs[l];
        if (tapPorts[l].size() != std::size_t(kTapChannels)) {
            failed_ = true;
            return false;
        }
        for (int c = 0; c < kTapChannels; ++c) {
            if (!addLink(leg.tapNode, QByteArray::number(tapPorts[l][std::size_t(c)]), *nodeId_,
                         inputPortName(l, c).toUtf8())) {
                return false;
            }
        }
        for (std::size_t i = 0; i < leg.sinkPorts.size(); ++i, ++out) {
            // Our own ports by name, the sink's by global id.
            if (!addLink(*nodeId_, outNames_[out], leg.sinkNode,
                         QByteArray::number(leg.sinkPorts[i]))) {
                return false;
            }
        }
    }
    return true;
}

bool TapFilter::addLink(std::uint32_t outNode, const QByteArray& outPort, std::uint32_t inNode,
                        const QByteArray& inPort) {
    const QByteArray out = QByteArray::number(outNode);
    const QByteArray in = QByteArray::number(inNode);
    // Not lingering: the server removes the link with our connection, also when we are killed.
    pw_properties* props = pw_properties_new(
        PW_KEY_LINK_OUTPUT_NODE, out.constData(), PW_KEY_LINK_OUTPUT_PORT, outPort.constData(),
        PW_KEY_LINK_INPUT_NODE, in.constData(), PW_KEY_LINK_INPUT_PORT, inPort.constData(),
        PW_KEY_OBJECT_LINGER, "false", nullptr);
    auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(
        loop_.core(), "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
    pw_properties_free(props);
    if (!proxy) {
        failed_ = true;
        return false;
    }
    static const pw_proxy_events events = [] {
        pw_proxy_events e{};
        e.version = PW_VERSION_PROXY_EVENTS;
        e.bound = &TapFilter::onLinkBound;
        e.error = &TapFilter::onLinkError;
        return e;
    }();
    auto link = std::make_unique<Link>();
    link->owner = this;
    link->proxy.adopt(proxy);
    link->proxy.listen(&events, link.get());
    links_.push_back(std::move(link));
    return true;
}

bool TapFilter::isStreaming() const {
    return streaming_ && !links_.empty() &&
           std::all_of(links_.begin(), links_.end(), [](const auto& l) { return l->bound; });
}

float TapFilter::outputLevel() const {
    return std::bit_cast<float>(levelBits_.load(std::memory_order_relaxed));
}

void TapFilter::onStateChanged(void* data, pw_filter_state, pw_filter_state state, const char*) {
    auto* self = static_cast<TapFilter*>(data);
    self->streaming_ = state == PW_FILTER_STATE_STREAMING;
    if (state == PW_FILTER_STATE_PAUSED || state == PW_FILTER_STATE_STREAMING) {
        const std::uint32_t id = pw_filter_get_node_id(self->filter_);
        if (id != SPA_ID_INVALID) {
            self->nodeId_ = id;
        }
    }
    if (state == PW_FILTER_STATE_ERROR || state == PW_FILTER_STATE_UNCONNECTED) {
        self->failed_ = true;
    }
    self->loop_.signal();
    if (self->onChange_) {
        self->onChange_();
    }
}

void TapFilter::onLinkBound(void* data, std::uint32_t) {
    auto* link = static_cast<Link*>(data);
    link->bound = true;
    link->owner->loop_.signal();
    if (link->owner->onChange_) {
        link->owner->onChange_();
    }
}

void TapFilter::onLinkError(void* data, int, int, const char*) {
    auto* link = static_cast<Link*>(data);
    link->owner->failed_ = true;
    link->owner->loop_.signal();
    if (link->owner->onChange_) {
        link->owner->onChange_();
    }
}

void TapFilter::onAddBuffer(void*, void* portData, pw_buffer*) {
    static_cast<PortState*>(portData)->usable.store(true, std::memory_order_release);
}

// Before the buffers go: no later cycle takes one of this port, and the one in flight ends.
// The filter unmaps each buffer right after its own event and clears the port's queues only
// after the last, so a cycle between two events would still find the rest queued.
void TapFilter::onRemoveBuffer(void*, void* portData, pw_buffer*) {
    auto* port = static_cast<PortState*>(portData);
    if (port->usable.exchange(false, std::memory_order_acq_rel)) {
        port->owner->fence();
    }
}

void TapFilter::onProcess(void* data, spa_io_position* position) {
    static_cast<TapFilter*>(data)->process(position);
}

// Real-time: no lock, no allocation, no system call from here on. Every buffer is used for
// at most what it holds: a cycle may be longer than a buffer the server handed us.
void TapFilter::process(spa_io_position* position) noexcept {
    if (!live_.load(std::memory_order_acquire) || !position) {
        return;
    }
    const auto frames =
        std::uint32_t(std::min<std::uint64_t>(position->clock.duration, kMaxFrames));
    const auto dataOf = [](pw_buffer* b) -> spa_data* {
        return b && b->buffer && b->buffer->n_datas > 0 && b->buffer->datas[0].data
                   ? &b->buffer->datas[0]
                   : nullptr;
    };
    // A port whose buffers the server is taking back is left alone: the node keeps running
    // for its other legs while one leg's links go (see onRemoveBuffer).
    const auto dequeue = [](void* port) -> pw_buffer* {
        return static_cast<PortState*>(port)->usable.load(std::memory_order_acquire)
                   ? pw_filter_dequeue_buffer(port)
                   : nullptr;
    };

    AudioBufferList* input = listAt(inputList_.get());
    std::uint32_t count = 0;
    if (config_.deviceInputs > 0) {
        // The device's own inputs are never read by the render: present them without data.
        input->buffers[count++] = AudioBuffer{std::uint32_t(config_.deviceInputs), 0, nullptr};
    }
    for (std::size_t c = 0; c < inPorts_.size(); ++c) {
        pw_buffer* b = dequeue(inPorts_[c]);
        inBuffers_[c] = b;
        AudioBuffer buffer{1, 0, nullptr};
        if (spa_data* d = dataOf(b); d && d->chunk) {
            const std::uint32_t offset = std::min(d->chunk->offset, d->maxsize);
            const std::uint32_t size = std::min(d->chunk->size, d->maxsize - offset);
            const std::uint32_t n = std::min<std::uint32_t>(size / sizeof(float), frames);
            buffer = AudioBuffer{1, std::uint32_t(n * sizeof(float)),
                                 static_cast<std::byte*>(d->data) + offset};
        }
        tapBuffers_[c] = buffer;
    }
    // Each output channel gets its own input channel: its leg's tap channel, repeated across
    // a wider sink.
    std::uint32_t previousLeg = ~0u;
    std::size_t within = 0;
    for (std::size_t c = 0; c < outPorts_.size(); ++c) {
        within = outLeg_[c] == previousLeg ? within + 1 : 0;
        previousLeg = outLeg_[c];
        input->buffers[count++] = tapBuffers_[std::size_t(outLeg_[c]) * kTapChannels +
                                              within % std::size_t(kTapChannels)];
    }
    input->numberBuffers = count;

    AudioBufferList* output = listAt(outputList_.get());
    for (std::size_t c = 0; c < outPorts_.size(); ++c) {
        pw_buffer* b = dequeue(outPorts_[c]);
        outBuffers_[c] = b;
        AudioBuffer buffer{1, 0, nullptr};
        if (spa_data* d = dataOf(b)) {
            const std::uint32_t n = std::min<std::uint32_t>(d->maxsize / sizeof(float), frames);
            buffer = AudioBuffer{1, std::uint32_t(n * sizeof(float)), d->data};
        }
        output->buffers[c] = buffer;
    }
    output->numberBuffers = std::uint32_t(outPorts_.size());

    const AudioTimeStamp now{
        sampleTime_, std::uint64_t(std::max<std::int64_t>(std::int64_t(position->clock.nsec), 0))};
    sampleTime_ += frames;
    if (const IOBlock* block = block_.load(std::memory_order_acquire); block && *block) {
        (*block)(now, *input, *output);
    } else {
        for (std::uint32_t c = 0; c < output->numberBuffers; ++c) {
            if (AudioBuffer& o = output->buffers[c]; o.data) {
                std::memset(o.data, 0, o.dataByteSize);
            }
        }
    }

    double sum = 0;
    std::size_t samples = 0;
    for (std::size_t c = 0; c < outPorts_.size(); ++c) {
        const AudioBuffer& o = output->buffers[c];
        const auto* played = static_cast<const float*>(o.data);
        const std::size_t n = o.data ? o.dataByteSize / sizeof(float) : 0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += double(played[i]) * played[i];
        }
        samples += n;
        if (spa_data* d = dataOf(outBuffers_[c])) {
            d->chunk->offset = 0;
            d->chunk->size = o.dataByteSize;
            d->chunk->stride = sizeof(float);
            d->chunk->flags = 0;
        }
        if (outBuffers_[c]) {
            pw_filter_queue_buffer(outPorts_[c], outBuffers_[c]);
        }
    }
    for (std::size_t c = 0; c < inPorts_.size(); ++c) {
        if (inBuffers_[c]) {
            pw_filter_queue_buffer(inPorts_[c], inBuffers_[c]);
        }
    }
    if (samples > 0) {
        meanSquare_ = 0.8 * meanSquare_ + 0.2 * (sum / double(samples));
    }
    levelBits_.store(std::bit_cast<std::uint32_t>(float(std::sqrt(meanSquare_))),
                     std::memory_order_relaxed);
}

}  // namespace lk
