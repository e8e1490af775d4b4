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

TapFilter::TapFilter(PwThreadLoop& loop, Config config, IOBlock block)
    : loop_(loop),
      config_(std::move(config)),
      block_(std::move(block)),
      tapScratch_(std::make_unique<float[]>(std::size_t(kMaxFrames) * kTapChannels)),
      inputScratch_(std::make_unique<float[]>(std::size_t(kMaxFrames) *
                                              std::size_t(std::max(config_.deviceInputs, 1)))),
      outputScratch_(std::make_unique<float[]>(std::size_t(kMaxFrames) *
                                               std::max<std::size_t>(config_.sinkPorts.size(), 1))),
      inputList_(std::make_unique<std::byte[]>(bufferListSize(2))),
      outputList_(std::make_unique<std::byte[]>(bufferListSize(1))) {
    new (inputList_.get()) AudioBufferList{};
    new (outputList_.get()) AudioBufferList{};
}

TapFilter::~TapFilter() {
    links_.clear();
    // Destroying the filter removes it from the real-time loop before it returns, so no
    // callback runs past this point.
    if (filter_) {
        if (listening_) {
            spa_hook_remove(&hook_);
        }
        pw_filter_destroy(filter_);
        filter_ = nullptr;
    }
}

QString TapFilter::inputPortName(int channel) {
    return QStringLiteral("input_") + QLatin1String(kTapPositions[channel]);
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
        return e;
    }();
    pw_filter_add_listener(filter_, &hook_, &events, this);
    listening_ = true;

    auto addPort = [&](pw_direction direction, const QByteArray& name, const QByteArray& channel) {
        return pw_filter_add_port(
            filter_, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, sizeof(std::uint64_t),
            pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio", PW_KEY_PORT_NAME,
                              name.constData(), PW_KEY_AUDIO_CHANNEL, channel.constData(), nullptr),
            nullptr, 0);
    };
    for (int c = 0; c < kTapChannels; ++c) {
        void* port = addPort(PW_DIRECTION_INPUT, inputPortName(c).toUtf8(), kTapPositions[c]);
        if (!port) {
            failed_ = true;
            return false;
        }
        inPorts_.push_back(port);
    }
    for (std::size_t i = 0; i < config_.sinkPorts.size(); ++i) {
        const QString channel =
            i < config_.sinkChannels.size() ? config_.sinkChannels[i] : QString();
        QByteArray name = (QStringLiteral("output_") + channel).toUtf8();
        // Links find our ports by name, so each must be unique.
        if (channel.isEmpty() || std::count(outNames_.begin(), outNames_.end(), name) > 0) {
            name = QByteArray("output_") + QByteArray::number(qulonglong(i));
        }
        outNames_.push_back(name);
        void* port = addPort(PW_DIRECTION_OUTPUT, name, channel.toUtf8());
        if (!port) {
            failed_ = true;
            return false;
        }
        outPorts_.push_back(port);
    }
    if (pw_filter_connect(filter_, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) < 0) {
        failed_ = true;
        return false;
    }
    return true;
}

bool TapFilter::link(const std::vector<std::uint32_t>& tapPorts) {
    if (!nodeId_ || failed_ || tapPorts.size() != std::size_t(kTapChannels)) {
        failed_ = true;
        return false;
    }
    for (int c = 0; c < kTapChannels; ++c) {
        if (!addLink(config_.tapNode, QByteArray::number(tapPorts[std::size_t(c)]), *nodeId_,
                     inputPortName(c).toUtf8())) {
            return false;
        }
    }
    for (std::size_t i = 0; i < config_.sinkPorts.size(); ++i) {
        // Our own ports by name, the sink's by global id.
        if (!addLink(*nodeId_, outNames_[i], config_.sinkNode,
                     QByteArray::number(config_.sinkPorts[i]))) {
            return false;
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
}

void TapFilter::onLinkBound(void* data, std::uint32_t) {
    auto* link = static_cast<Link*>(data);
    link->bound = true;
    link->owner->loop_.signal();
}

void TapFilter::onLinkError(void* data, int, int, const char*) {
    auto* link = static_cast<Link*>(data);
    link->owner->failed_ = true;
    link->owner->loop_.signal();
}

void TapFilter::onProcess(void* data, spa_io_position* position) {
    static_cast<TapFilter*>(data)->process(position);
}

// Real-time: no lock, no allocation, no system call from here on.
void TapFilter::process(spa_io_position* position) {
    const std::uint32_t frames =
        std::min<std::uint32_t>(std::uint32_t(position->clock.duration), kMaxFrames);
    const std::size_t outChannels = outPorts_.size();

    float* tap = tapScratch_.get();
    for (int c = 0; c < kTapChannels; ++c) {
        const auto* in = static_cast<const float*>(pw_filter_get_dsp_buffer(inPorts_[c], frames));
        if (in) {
            for (std::uint32_t f = 0; f < frames; ++f) {
                tap[f * kTapChannels + c] = in[f];
            }
        } else {
            for (std::uint32_t f = 0; f < frames; ++f) {
                tap[f * kTapChannels + c] = 0.0f;
            }
        }
    }

    AudioBufferList* input = listAt(inputList_.get());
    AudioBuffer* inputs = input->buffers;
    std::uint32_t count = 0;
    if (config_.deviceInputs > 0) {
        const std::size_t n = std::size_t(frames) * std::size_t(config_.deviceInputs);
        std::fill(inputScratch_.get(), inputScratch_.get() + n, 0.0f);
        inputs[count++] = AudioBuffer{std::uint32_t(config_.deviceInputs),
                                      std::uint32_t(n * sizeof(float)), inputScratch_.get()};
    }
    const std::size_t tapSamples = std::size_t(frames) * kTapChannels;
    inputs[count++] =
        AudioBuffer{std::uint32_t(kTapChannels), std::uint32_t(tapSamples * sizeof(float)), tap};
    input->numberBuffers = count;

    float* played = outputScratch_.get();
    const std::size_t samples = std::size_t(frames) * outChannels;
    AudioBufferList* output = listAt(outputList_.get());
    output->numberBuffers = 1;
    output->buffers[0] =
        AudioBuffer{std::uint32_t(outChannels), std::uint32_t(samples * sizeof(float)), played};

    const AudioTimeStamp now{
        sampleTime_, std::uint64_t(std::max<std::int64_t>(std::int64_t(position->clock.nsec), 0))};
    sampleTime_ += frames;
    if (block_) {
        block_(now, *input, *output);
    } else {
        std::fill(played, played + samples, 0.0f);
    }

    for (std::size_t c = 0; c < outChannels; ++c) {
        auto* out = static_cast<float*>(pw_filter_get_dsp_buffer(outPorts_[c], frames));
        if (!out) {
            continue;
        }
        for (std::uint32_t f = 0; f < frames; ++f) {
            out[f] = played[f * outChannels + c];
        }
    }

    double sum = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        sum += double(played[i]) * played[i];
    }
    if (samples > 0) {
        meanSquare_ = 0.8 * meanSquare_ + 0.2 * (sum / double(samples));
    }
    levelBits_.store(std::bit_cast<std::uint32_t>(float(std::sqrt(meanSquare_))),
                     std::memory_order_relaxed);
}

}  // namespace lk
