#include "platform/linux/pipewire/TapFilter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "base/Log.h"
#include "platform/linux/pipewire/PwThreadLoop.h"

namespace lk {

namespace {

AudioBufferList* listAt(std::byte* storage) {
    return reinterpret_cast<AudioBufferList*>(storage);
}

}  // namespace

TapFilter::TapFilter(std::shared_ptr<TapNode> node, Config config)
    : node_(std::move(node)),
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
    // frees (and shrinks) as soon as our links go: first make every later cycle leave this
    // tap alone and wait out the one in flight, then take the links down and give the ports
    // back. The node runs on for the other taps.
    onChange_ = nullptr;  // nothing of ours reacts to our own teardown
    quiesce();
    node_->leave(this);
    feeds_.clear();
    links_.clear();
    for (std::size_t i = 0; i < inPorts_.size(); ++i) {
        node_->givePort(PW_DIRECTION_INPUT, {inPorts_[i], inNames_[i]});
    }
    for (std::size_t i = 0; i < outPorts_.size(); ++i) {
        node_->givePort(PW_DIRECTION_OUTPUT, {outPorts_[i], outNames_[i]});
    }
}

void TapFilter::quiesce() {
    if (live_.exchange(false, std::memory_order_acq_rel) && joined_) {
        node_->fence();
    }
}

void TapFilter::setBlock(const IOBlock* block) {
    block_.store(block, std::memory_order_release);
    node_->fence();
}

std::size_t TapFilter::outputCount() const {
    std::size_t n = 0;
    for (const Leg& leg : config_.legs) {
        n += leg.sinkPorts.size();
    }
    return n;
}

bool TapFilter::connect() {
    if (node_->failed()) {
        failed_ = true;
        return false;
    }
    const auto take = [&](pw_direction direction, std::vector<void*>& ports,
                          std::vector<QByteArray>& names) {
        TapNode::Port port = node_->takePort(direction);
        if (!port.data) {
            failed_ = true;
            return false;
        }
        ports.push_back(port.data);
        names.push_back(std::move(port.name));
        return true;
    };
    for (std::size_t l = 0; l < config_.legs.size(); ++l) {
        for (int c = 0; c < kTapChannels; ++c) {
            if (!take(PW_DIRECTION_INPUT, inPorts_, inNames_)) {
                return false;
            }
            inBuffers_.push_back(nullptr);
            tapBuffers_.push_back(AudioBuffer{1, 0, nullptr});
        }
        for (std::size_t i = 0; i < config_.legs[l].sinkPorts.size(); ++i) {
            if (!take(PW_DIRECTION_OUTPUT, outPorts_, outNames_)) {
                return false;
            }
            outBuffers_.push_back(nullptr);
            outLeg_.push_back(std::uint32_t(l));
        }
    }
    node_->join(this);
    joined_ = true;
    return true;
}

bool TapFilter::link(std::size_t firstLeg) {
    if (!nodeId() || failed()) {
        failed_ = true;
        return false;
    }
    std::size_t out = 0;
    for (std::size_t l = 0; l < config_.legs.size(); ++l) {
        const Leg& leg = config_.legs[l];
        if (l < firstLeg) {
            out += leg.sinkPorts.size();
            continue;
        }
        for (std::size_t i = 0; i < leg.sinkPorts.size(); ++i, ++out) {
            // Our own ports by name, the sink's by global id.
            auto link = makeLink(*nodeId(), outNames_[out], leg.sinkNode,
                                 QByteArray::number(leg.sinkPorts[i]), true);
            if (!link) {
                failed_ = true;
                return false;
            }
            links_.push_back(std::move(link));
        }
    }
    return true;
}

std::unique_ptr<TapFilter> TapFilter::withLeg(Leg leg) {
    if (!joined_ || failed()) {
        return nullptr;
    }
    Config config = config_;
    config.legs.push_back(std::move(leg));
    auto next = std::make_unique<TapFilter>(node_, std::move(config));
    // Copies of what the data thread only reads: it runs this tap until the swap below, and
    // writes the per-cycle buffers, which the successor starts afresh.
    next->inNames_ = inNames_;
    next->outNames_ = outNames_;
    next->inPorts_ = inPorts_;
    next->outPorts_ = outPorts_;
    next->outLeg_ = outLeg_;
    next->inBuffers_.assign(inPorts_.size(), nullptr);
    next->outBuffers_.assign(outPorts_.size(), nullptr);
    next->tapBuffers_.assign(inPorts_.size(), AudioBuffer{1, 0, nullptr});
    const auto took = [&](pw_direction direction, std::vector<void*>& ports,
                          std::vector<QByteArray>& names) {
        TapNode::Port port = node_->takePort(direction);
        if (!port.data) {
            return false;
        }
        ports.push_back(port.data);
        names.push_back(std::move(port.name));
        return true;
    };
    const auto giveBack = [&] {
        for (std::size_t i = inPorts_.size(); i < next->inPorts_.size(); ++i) {
            node_->givePort(PW_DIRECTION_INPUT, {next->inPorts_[i], next->inNames_[i]});
        }
        for (std::size_t i = outPorts_.size(); i < next->outPorts_.size(); ++i) {
            node_->givePort(PW_DIRECTION_OUTPUT, {next->outPorts_[i], next->outNames_[i]});
        }
        next->inPorts_.clear();
        next->outPorts_.clear();
    };
    const std::uint32_t added = std::uint32_t(config_.legs.size());
    for (int c = 0; c < kTapChannels; ++c) {
        if (!took(PW_DIRECTION_INPUT, next->inPorts_, next->inNames_)) {
            giveBack();
            return nullptr;
        }
        next->inBuffers_.push_back(nullptr);
        next->tapBuffers_.push_back(AudioBuffer{1, 0, nullptr});
    }
    for (std::size_t i = 0; i < next->config_.legs.back().sinkPorts.size(); ++i) {
        if (!took(PW_DIRECTION_OUTPUT, next->outPorts_, next->outNames_)) {
            giveBack();
            return nullptr;
        }
        next->outBuffers_.push_back(nullptr);
        next->outLeg_.push_back(added);
    }
    next->block_.store(block_.load(std::memory_order_acquire), std::memory_order_release);
    const float level = outputLevel();
    next->meanSquare_ = double(level) * level;
    next->levelBits_.store(std::bit_cast<std::uint32_t>(level), std::memory_order_relaxed);
    node_->replace(this, next.get());
    next->joined_ = true;
    // From here on no cycle runs this tap: what it had is the successor's.
    joined_ = false;
    live_.store(false, std::memory_order_release);
    inPorts_.clear();
    outPorts_.clear();
    inNames_.clear();
    outNames_.clear();
    next->links_ = std::move(links_);
    next->feeds_ = std::move(feeds_);
    links_.clear();
    feeds_.clear();
    for (auto& link : next->links_) {
        link->owner = next.get();
    }
    for (auto& [f, link] : next->feeds_) {
        link->owner = next.get();
    }
    next->onChange_ = std::move(onChange_);
    onChange_ = nullptr;
    return next;
}

void TapFilter::feed(const std::set<Feed>& feeds) {
    std::erase_if(feeds_, [&](const auto& entry) { return !feeds.count(entry.first); });
    if (!nodeId() || failed()) {
        return;
    }
    for (const Feed& f : feeds) {
        if (f.input >= inNames_.size() || feeds_.count(f)) {
            continue;
        }
        if (auto link =
                makeLink(f.node, QByteArray::number(f.port), *nodeId(), inNames_[f.input], false)) {
            feeds_.emplace(f, std::move(link));
        }
    }
}

std::unique_ptr<TapFilter::Link> TapFilter::makeLink(std::uint32_t outNode,
                                                     const QByteArray& outPort,
                                                     std::uint32_t inNode, const QByteArray& inPort,
                                                     bool fatal) {
    const QByteArray out = QByteArray::number(outNode);
    const QByteArray in = QByteArray::number(inNode);
    // Not lingering: the server removes the link with our connection, also when we are killed.
    pw_properties* props = pw_properties_new(
        PW_KEY_LINK_OUTPUT_NODE, out.constData(), PW_KEY_LINK_OUTPUT_PORT, outPort.constData(),
        PW_KEY_LINK_INPUT_NODE, in.constData(), PW_KEY_LINK_INPUT_PORT, inPort.constData(),
        PW_KEY_OBJECT_LINGER, "false", nullptr);
    auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(node_->loop().core(), "link-factory",
                                                               PW_TYPE_INTERFACE_Link,
                                                               PW_VERSION_LINK, &props->dict, 0));
    pw_properties_free(props);
    if (!proxy) {
        return nullptr;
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
    link->fatal = fatal;
    link->proxy.adopt(proxy);
    link->proxy.listen(&events, link.get());
    return link;
}

bool TapFilter::isStreaming() const {
    return node_->isStreaming() && !links_.empty() &&
           std::all_of(links_.begin(), links_.end(), [](const auto& l) { return l->bound; });
}

float TapFilter::outputLevel() const {
    return std::bit_cast<float>(levelBits_.load(std::memory_order_relaxed));
}

void TapFilter::onLinkBound(void* data, std::uint32_t) {
    auto* link = static_cast<Link*>(data);
    link->bound = true;
    link->owner->node_->loop().signal();
    if (link->owner->onChange_) {
        link->owner->onChange_();
    }
}

void TapFilter::onLinkError(void* data, int, int, const char* message) {
    auto* link = static_cast<Link*>(data);
    if (!link->fatal) {
        // A stream's port may go while its link is being made; the next graph change says
        // where the stream is now.
        qCDebug(lkPipeWire) << "a stream's link to its tap failed:"
                            << (message ? message : "no reason given");
        return;
    }
    if (!link->owner->failed_) {
        qCWarning(lkPipeWire) << "a tap's link failed:" << (message ? message : "no reason given");
    }
    link->owner->failed_ = true;
    link->owner->node_->loop().signal();
    if (link->owner->onChange_) {
        link->owner->onChange_();
    }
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
    // for its other legs and taps while one leg's links go (see TapNode::onRemoveBuffer).
    const auto dequeue = &TapNode::dequeue;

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
