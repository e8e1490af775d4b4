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

// Sum of squares, in independent lanes so that the compiler can keep them in one vector.
double energy(const float* samples, std::uint32_t n) noexcept {
    constexpr std::uint32_t kLanes = 8;
    float lanes[kLanes] = {};
    std::uint32_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (std::uint32_t k = 0; k < kLanes; ++k) {
            lanes[k] += samples[i + k] * samples[i + k];
        }
    }
    double sum = 0;
    for (; i < n; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    for (const float lane : lanes) {
        sum += lane;
    }
    return sum;
}

}  // namespace

TapFilter::TapFilter(std::shared_ptr<TapNode> node, Config config)
    : node_(std::move(node)),
      config_(std::move(config)),
      inputList_(std::make_unique<std::byte[]>(
          bufferListSize(1 + std::max<std::uint32_t>(std::uint32_t(outputCount()), kTapChannels)))),
      outputList_(std::make_unique<std::byte[]>(
          bufferListSize(std::max<std::uint32_t>(std::uint32_t(outputCount()), 1)))),
      rendered_(std::make_unique<float[]>(std::max<std::size_t>(outputCount(), 1) * kMaxFrames)) {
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
    for (std::size_t i = 0; i < inPorts_.size(); ++i) {
        node_->givePort(PW_DIRECTION_INPUT, {inPorts_[i], inNames_[i]});
    }
    for (TapNode::Outputs* outputs : outputs_) {
        node_->releaseOutputs(outputs);
    }
}

bool TapFilter::failed() const {
    return failed_ || node_->failed() ||
           std::any_of(outputs_.begin(), outputs_.end(), &TapNode::outputsFailed);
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
        TapNode::Outputs* outputs =
            node_->acquireOutputs(config_.legs[l].sinkNode, config_.legs[l].sinkPorts);
        if (!outputs) {
            failed_ = true;
            return false;
        }
        outputs_.push_back(outputs);
        legStart_.push_back(std::uint32_t(outLeg_.size()));
        claimed_.push_back(false);
        outLeg_.insert(outLeg_.end(), config_.legs[l].sinkPorts.size(), std::uint32_t(l));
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
    for (std::size_t l = firstLeg; l < outputs_.size(); ++l) {
        if (!node_->linkOutputs(outputs_[l])) {
            failed_ = true;
            return false;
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
    // Its render buffers are sized for the new leg here, off the data thread.
    auto next = std::make_unique<TapFilter>(node_, std::move(config));
    // Copies of what the data thread only reads: it runs this tap until the swap below, and
    // writes the per-cycle buffers, which the successor starts afresh.
    next->inNames_ = inNames_;
    next->inPorts_ = inPorts_;
    next->outputs_ = outputs_;
    next->outLeg_ = outLeg_;
    next->legStart_ = legStart_;
    next->claimed_.assign(claimed_.size(), false);
    next->inBuffers_.assign(inPorts_.size(), nullptr);
    next->tapBuffers_.assign(inPorts_.size(), AudioBuffer{1, 0, nullptr});
    const auto giveBack = [&] {
        for (std::size_t i = inPorts_.size(); i < next->inPorts_.size(); ++i) {
            node_->givePort(PW_DIRECTION_INPUT, {next->inPorts_[i], next->inNames_[i]});
        }
        next->inPorts_.clear();
        next->outputs_.clear();
    };
    for (int c = 0; c < kTapChannels; ++c) {
        TapNode::Port port = node_->takePort(PW_DIRECTION_INPUT);
        if (!port.data) {
            giveBack();
            return nullptr;
        }
        next->inPorts_.push_back(port.data);
        next->inNames_.push_back(std::move(port.name));
        next->inBuffers_.push_back(nullptr);
        next->tapBuffers_.push_back(AudioBuffer{1, 0, nullptr});
    }
    const Leg& added = next->config_.legs.back();
    TapNode::Outputs* outputs = node_->acquireOutputs(added.sinkNode, added.sinkPorts);
    if (!outputs) {
        giveBack();
        return nullptr;
    }
    next->outputs_.push_back(outputs);
    next->legStart_.push_back(std::uint32_t(next->outLeg_.size()));
    next->claimed_.push_back(false);
    next->outLeg_.insert(next->outLeg_.end(), added.sinkPorts.size(),
                         std::uint32_t(config_.legs.size()));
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
    inNames_.clear();
    outputs_.clear();
    next->feeds_ = std::move(feeds_);
    feeds_.clear();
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
                makeLink(f.node, QByteArray::number(f.port), *nodeId(), inNames_[f.input])) {
            feeds_.emplace(f, std::move(link));
        }
    }
}

std::unique_ptr<TapFilter::Link> TapFilter::makeLink(std::uint32_t outNode,
                                                     const QByteArray& outPort,
                                                     std::uint32_t inNode,
                                                     const QByteArray& inPort) {
    pw_proxy* proxy = node_->createLink(outNode, outPort, inNode, inPort);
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
    link->proxy.adopt(proxy);
    link->proxy.listen(&events, link.get());
    return link;
}

bool TapFilter::isLinked() const {
    return !outputs_.empty() &&
           std::all_of(outputs_.begin(), outputs_.end(), &TapNode::outputsLinked);
}

bool TapFilter::isStreaming() const {
    return node_->isStreaming() && isLinked();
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

void TapFilter::onLinkError(void*, int, int, const char* message) {
    // A stream's port may go while its link is being made; the next graph change says where
    // the stream is now.
    qCDebug(lkPipeWire) << "a stream's link to its tap failed:"
                        << (message ? message : "no reason given");
}

// Real-time: no lock, no allocation, no system call from here on. Every buffer is used for
// at most what it holds: a cycle may be longer than a buffer the server handed us.
void TapFilter::process(spa_io_position* position) noexcept {
    if (!live_.load(std::memory_order_acquire) || !position) {
        return;
    }
    const auto frames =
        std::uint32_t(std::min<std::uint64_t>(position->clock.duration, kMaxFrames));
    const auto dataOf = &TapNode::dataOf;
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
    AudioBufferList* output = listAt(outputList_.get());
    std::uint32_t previousLeg = ~0u;
    std::size_t within = 0;
    for (std::size_t c = 0; c < outLeg_.size(); ++c) {
        within = outLeg_[c] == previousLeg ? within + 1 : 0;
        previousLeg = outLeg_[c];
        input->buffers[count++] = tapBuffers_[std::size_t(outLeg_[c]) * kTapChannels +
                                              within % std::size_t(kTapChannels)];
        output->buffers[c] =
            AudioBuffer{1, std::uint32_t(frames * sizeof(float)), rendered_.get() + c * kMaxFrames};
    }
    input->numberBuffers = count;
    output->numberBuffers = std::uint32_t(outLeg_.size());

    const AudioTimeStamp now{
        sampleTime_, std::uint64_t(std::max<std::int64_t>(std::int64_t(position->clock.nsec), 0))};
    sampleTime_ += frames;
    // Silence adds nothing: the node clears what no tap played into. The first tap to play
    // into a sink's outputs in a cycle renders straight into them, the others are added.
    double sum = 0;
    std::size_t samples = 0;
    if (const IOBlock* block = block_.load(std::memory_order_acquire); block && *block) {
        for (std::size_t l = 0; l < outputs_.size(); ++l) {
            claimed_[l] = TapNode::claim(outputs_[l], &output->buffers[legStart_[l]]);
        }
        (*block)(now, *input, *output);
        for (std::size_t l = 0; l < outputs_.size(); ++l) {
            if (!claimed_[l]) {
                TapNode::mix(outputs_[l], rendered_.get() + legStart_[l] * kMaxFrames, frames);
            }
        }
        for (std::uint32_t c = 0; c < output->numberBuffers; ++c) {
            const AudioBuffer& o = output->buffers[c];
            const std::uint32_t n = o.dataByteSize / sizeof(float);
            sum += energy(static_cast<const float*>(o.data), n);
            samples += n;
        }
    } else {
        samples = outLeg_.size() * frames;  // silence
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
