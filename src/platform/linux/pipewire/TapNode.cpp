/*
 * Runs one PipeWire filter whose ports serve several taps, and mixes taps that play into the same
 * sink through one shared set of output ports. With the loop locked, taps take ports, acquire and
 * link outputs, then join; each change of membership builds a new plan and swaps it in through an
 * atomic pointer. The data thread loads that plan once per cycle, dequeues each output buffer,
 * runs the taps and queues the buffers again. The two sides meet in the plan pointer, the ports'
 * usable flags and fence(), which waits out a running cycle. Hence the order throughout: unpublish
 * or mark unusable, fence, then free.
 */
#include "platform/linux/pipewire/TapNode.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "base/Log.h"
#include "platform/linux/pipewire/PwProxy.h"
#include "platform/linux/pipewire/PwThreadLoop.h"
#include "platform/linux/pipewire/TapFilter.h"

namespace lk {

// The output ports and links leading to one sink, shared by the taps that play there and counted
// in users. Taps, plans and links hold raw pointers to it, so it lives on the heap at a fixed
// address until the last user releases it.
class TapNode::Outputs {
public:
    // Its address is the data pointer of the proxy's listener, so it must not move while the proxy
    // lives; owner leads the callbacks back to the shared state.
    struct Link {
        Outputs* owner = nullptr;
        PwProxy proxy;
        bool bound = false;
    };

    TapNode* node = nullptr;
    std::uint32_t sinkNode = 0;
    std::vector<std::uint32_t> sinkPorts;
    std::vector<Port> ports;  // one per sink port, in the same order
    std::vector<std::unique_ptr<Link>> links;
    int users = 0;
    // Set when the links have been asked for, not when the server has made them; outputsLinked()
    // also needs each one bound.
    bool linked = false;
    bool failed = false;
    bool gone = false;  // a link the server took down: the sink went, new taps make new ones

    // Real-time, this cycle's: the buffer of each port, the frames it holds, and whether no
    // tap has played into them yet (the first renders into them, the rest are added; ones no
    // tap played into are cleared).
    std::vector<pw_buffer*> buffers;
    std::vector<float*> data;
    std::vector<std::uint32_t> frames;
    bool fresh = true;

    // Must run once per cycle before any tap, since claim() and mix() read the pointers set here.
    // It clears no samples: the first tap overwrites them or end() fills in silence.
    void begin(std::uint32_t cycleFrames) noexcept {
        for (std::size_t p = 0; p < ports.size(); ++p) {
            pw_buffer* b = TapNode::dequeue(ports[p].data);
            spa_data* d = TapNode::dataOf(b);
            buffers[p] = b;
            data[p] = d ? static_cast<float*>(d->data) : nullptr;
            // Counts whole samples, capped by the cycle: a buffer of 4096 bytes holds 1024 floats,
            // so a cycle of 256 frames gives 256 and one of 2048 gives 1024. A port without data
            // gets 0.
            frames[p] = d ? std::min<std::uint32_t>(d->maxsize / sizeof(float), cycleFrames) : 0;
        }
        fresh = true;
    }

    void end() noexcept {
        for (std::size_t p = 0; p < ports.size(); ++p) {
            if (!buffers[p]) {
                continue;
            }
            // Still fresh means that no tap claimed these outputs, so the buffer may hold samples
            // of an earlier cycle that would otherwise be played again.
            if (fresh && data[p]) {
                std::memset(data[p], 0, frames[p] * sizeof(float));
            }
            // The chunk tells the reader which part of the buffer is valid: 256 frames become 1024
            // bytes from offset 0, with a stride of 4 for one mono float.
            if (data[p]) {
                spa_chunk* chunk = buffers[p]->buffer->datas[0].chunk;
                chunk->offset = 0;
                chunk->size = frames[p] * std::uint32_t(sizeof(float));
                chunk->stride = sizeof(float);
                chunk->flags = 0;
            }
            // A dequeued buffer goes back even when it had no data to write to; one kept here
            // would be lost to the port's queue.
            pw_filter_queue_buffer(ports[p].data, buffers[p]);
            buffers[p] = nullptr;
        }
    }
};

TapNode::TapNode(PwThreadLoop& loop) : loop_(loop) {}

TapNode::~TapNode() {
    // Every tap has left (each holds the node), so no cycle reads a plan with one in it.
    onChange_ = nullptr;
    // Drops the link proxies while the filter and its core are still there.
    outputs_.clear();
    if (filter_) {
        pw_filter_set_active(filter_, false);
        // With the listener gone, destroying the filter cannot call back into this half-destroyed
        // object through state or buffer events.
        if (listening_) {
            spa_hook_remove(&hook_);
        }
        pw_filter_destroy(filter_);
        filter_ = nullptr;
    }
}

bool TapNode::connect() {
    // It plays into the real sinks, so it is a playback stream of ours to the process list;
    // the session manager neither links it (we do) nor remembers anything of it.
    const char* name = "larkspindle.tap.filter";
    filter_ = pw_filter_new(
        loop_.core(), name,
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Filter",
                          PW_KEY_MEDIA_CLASS, "Stream/Output/Audio", PW_KEY_NODE_NAME, name,
                          PW_KEY_NODE_DESCRIPTION, "Larkspindle", PW_KEY_NODE_AUTOCONNECT, "false",
                          PW_KEY_NODE_DONT_RECONNECT, "true", "state.restore-props", "false",
                          "state.restore-target", "false", PW_KEY_NODE_GROUP, kGroup, nullptr));
    if (!filter_) {
        failed_ = true;
        return false;
    }
    static const pw_filter_events events = [] {
        pw_filter_events e{};
        e.version = PW_VERSION_FILTER_EVENTS;
        e.state_changed = &TapNode::onStateChanged;
        e.process = &TapNode::onProcess;
        e.add_buffer = &TapNode::onAddBuffer;
        e.remove_buffer = &TapNode::onRemoveBuffer;
        return e;
    }();
    // Listening starts before connecting so that no state change is missed; the node id is only
    // learned from those events.
    pw_filter_add_listener(filter_, &hook_, &events, this);
    listening_ = true;
    // The RT flag makes onProcess run on the data thread, which is why plans are handed over
    // atomically. On failure the filter is kept, and the destructor destroys it.
    if (pw_filter_connect(filter_, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) < 0) {
        failed_ = true;
        return false;
    }
    return true;
}

// Queues an empty call on the data loop and blocks until it has run. That loop does one thing at a
// time, so a cycle that was running has ended by then. Later cycles still run: callers must first
// change what those will read, and free the old state only after this returns.
void TapNode::fence() {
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

// Prefers a spare port, but only one that holds no usable buffers or is reported unlinked: a port
// still linked to its former peer would go on exchanging audio with it. When no spare qualifies a
// new port is added, even if the spare list is not empty. Returns a port with null data on
// failure.
TapNode::Port TapNode::takePort(pw_direction direction) {
    std::vector<Port>& spare = free_[direction == PW_DIRECTION_INPUT ? 0 : 1];
    const auto unlinked = std::find_if(spare.begin(), spare.end(), [this](const Port& port) {
        return !static_cast<PortState*>(port.data)->usable.load(std::memory_order_acquire) ||
               (nodeId_ && portUnlinked_ && portUnlinked_(*nodeId_, port.name));
    });
    if (unlinked != spare.end()) {
        Port port = std::move(*unlinked);
        spare.erase(unlinked);
        return port;
    }
    if (!filter_) {
        return {};
    }
    std::uint32_t& made = made_[direction == PW_DIRECTION_INPUT ? 0 : 1];
    // Never a bare number: the link factory would take it for a port id.
    Port port{nullptr, (direction == PW_DIRECTION_INPUT ? QByteArrayLiteral("input_")
                                                        : QByteArrayLiteral("output_")) +
                           QByteArray::number(made)};
    port.data =
        pw_filter_add_port(filter_, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, sizeof(PortState),
                           pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio",
                                             PW_KEY_PORT_NAME, port.name.constData(), nullptr),
                           nullptr, 0);
    if (!port.data) {
        return {};
    }
    // PipeWire allocates the port's user data as raw storage, so the state is constructed in
    // place; the owner lets onRemoveBuffer reach the fence from the port alone.
    new (port.data) PortState{this};
    // Counted only after success and not lowered when a port is given back, so names stay unique:
    // input_0, input_1 and so on.
    ++made;
    qCDebug(lkPipeWire) << "taps' filter has" << made << "ports of" << port.name;
    return port;
}

void TapNode::givePort(pw_direction direction, Port port) {
    if (port.data) {
        free_[direction == PW_DIRECTION_INPUT ? 0 : 1].push_back(std::move(port));
    }
}

// Returns null for a port whose buffers are being taken back, as well as for an empty queue;
// dataOf() accepts that null, so callers need one check for both.
pw_buffer* TapNode::dequeue(void* port) noexcept {
    return static_cast<PortState*>(port)->usable.load(std::memory_order_acquire)
               ? pw_filter_dequeue_buffer(port)
               : nullptr;
}

TapNode::Outputs* TapNode::acquireOutputs(std::uint32_t sinkNode,
                                          const std::vector<std::uint32_t>& sinkPorts) {
    for (const auto& outputs : outputs_) {
        // The port list must match in order too, because channel p of a tap's leg plays into
        // sinkPorts[p]. Failed or gone sets are passed over, so a new tap gets fresh links while
        // older users keep theirs.
        if (outputs->sinkNode == sinkNode && outputs->sinkPorts == sinkPorts && !outputs->failed &&
            !outputs->gone) {
            ++outputs->users;
            return outputs.get();
        }
    }
    auto outputs = std::make_unique<Outputs>();
    outputs->node = this;
    outputs->sinkNode = sinkNode;
    outputs->sinkPorts = sinkPorts;
    for (std::size_t i = 0; i < sinkPorts.size(); ++i) {
        Port port = takePort(PW_DIRECTION_OUTPUT);
        if (!port.data) {
            // All or nothing: ports taken before the failure return to the spare list.
            for (Port& taken : outputs->ports) {
                givePort(PW_DIRECTION_OUTPUT, std::move(taken));
            }
            return nullptr;
        }
        outputs->ports.push_back(std::move(port));
    }
    // Sized here so that begin() only assigns elements and allocates nothing on the data thread.
    outputs->buffers.assign(sinkPorts.size(), nullptr);
    outputs->data.assign(sinkPorts.size(), nullptr);
    outputs->frames.assign(sinkPorts.size(), 0);
    outputs->users = 1;
    outputs_.push_back(std::move(outputs));
    return outputs_.back().get();
}

bool TapNode::linkOutputs(Outputs* outputs) {
    if (outputs->linked) {
        return !outputs->failed;
    }
    // Leaves linked unset, so the call can be repeated once the server has given the node an id.
    if (!nodeId_) {
        return false;
    }
    // Set before the links are made: a second tap sharing these outputs then makes no duplicates,
    // and after a failure a repeated call reports false instead of trying again.
    outputs->linked = true;
    static const pw_proxy_events events = [] {
        pw_proxy_events e{};
        e.version = PW_VERSION_PROXY_EVENTS;
        e.bound = &TapNode::onLinkBound;
        e.removed = &TapNode::onLinkRemoved;
        e.error = &TapNode::onLinkError;
        return e;
    }();
    // The links are passive, so they do not keep the sink running by themselves.
    for (std::size_t i = 0; i < outputs->ports.size(); ++i) {
        // Our own ports by name, the sink's by global id.
        pw_proxy* proxy = createLink(*nodeId_, outputs->ports[i].name, outputs->sinkNode,
                                     QByteArray::number(outputs->sinkPorts[i]), true);
        if (!proxy) {
            outputs->failed = true;
            return false;
        }
        auto link = std::make_unique<Outputs::Link>();
        link->owner = outputs;
        link->proxy.adopt(proxy);
        link->proxy.listen(&events, link.get());
        outputs->links.push_back(std::move(link));
    }
    return true;
}

bool TapNode::outputsLinked(const Outputs* outputs) {
    // The linked test is needed because all_of is true for an empty list, which is what the links
    // are before linkOutputs().
    return outputs->linked && !outputs->failed &&
           std::all_of(outputs->links.begin(), outputs->links.end(),
                       [](const auto& link) { return link->bound; });
}

bool TapNode::outputsFailed(const Outputs* outputs) {
    return outputs->failed;
}

// With two users the first release only lowers the count to 1; the second takes the links down.
// The caller must have left the plan before, as ~TapFilter does through leave(), or a cycle could
// still use these ports.
void TapNode::releaseOutputs(Outputs* outputs) {
    if (!outputs || --outputs->users > 0) {
        return;
    }
    // No plan has them any more: their links go, and the ports wait unlinked for the next.
    outputs->links.clear();
    for (Port& port : outputs->ports) {
        givePort(PW_DIRECTION_OUTPUT, std::move(port));
    }
    std::erase_if(outputs_, [outputs](const auto& o) { return o.get() == outputs; });
}

spa_data* TapNode::dataOf(pw_buffer* b) noexcept {
    return b && b->buffer && b->buffer->n_datas > 0 && b->buffer->datas[0].data
               ? &b->buffer->datas[0]
               : nullptr;
}

// Gives the first tap of the cycle the sink's own buffers to render into, saving a copy and an
// addition. Later taps get false, render into their own memory and are added by mix().
bool TapNode::claim(Outputs* outputs, AudioBuffer* channels) noexcept {
    if (!outputs->fresh) {
        return false;
    }
    for (std::size_t p = 0; p < outputs->ports.size(); ++p) {
        // A port without a buffer keeps the caller's entry, which points into the tap's own
        // memory, so the block still has somewhere to write that channel.
        if (outputs->data[p]) {
            channels[p] =
                AudioBuffer{1, outputs->frames[p] * std::uint32_t(sizeof(float)), outputs->data[p]};
        }
    }
    outputs->fresh = false;
    return true;
}

void TapNode::mix(Outputs* outputs, const float* rendered, std::uint32_t frames) noexcept {
    for (std::size_t p = 0; p < outputs->ports.size(); ++p) {
        float* out = outputs->data[p];
        if (!out) {
            continue;
        }
        // The tap lays its channels out kMaxFrames apart whatever the cycle's length, so port 1
        // starts at sample 8192 of the leg's block.
        const float* in = rendered + p * TapFilter::kMaxFrames;
        const std::uint32_t n = std::min(frames, outputs->frames[p]);
        for (std::uint32_t i = 0; i < n; ++i) {
            out[i] += in[i];
        }
    }
}

pw_proxy* TapNode::createLink(std::uint32_t outNode, const QByteArray& outPort,
                              std::uint32_t inNode, const QByteArray& inPort, bool passive) {
    const QByteArray out = QByteArray::number(outNode);
    const QByteArray in = QByteArray::number(inNode);
    pw_properties* props = pw_properties_new(
        PW_KEY_LINK_OUTPUT_NODE, out.constData(), PW_KEY_LINK_OUTPUT_PORT, outPort.constData(),
        PW_KEY_LINK_INPUT_NODE, in.constData(), PW_KEY_LINK_INPUT_PORT, inPort.constData(),
        PW_KEY_OBJECT_LINGER, "false", PW_KEY_LINK_PASSIVE, passive ? "true" : "false", nullptr);
    auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(
        loop_.core(), "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
    // The factory call only reads the dictionary, so the properties still belong to this function.
    pw_properties_free(props);
    return proxy;
}

void TapNode::changed() {
    loop_.signal();
    if (onChange_) {
        onChange_();
    }
}

void TapNode::onLinkBound(void* data, std::uint32_t) {
    auto* link = static_cast<Outputs::Link*>(data);
    link->bound = true;
    link->owner->node->changed();
}

// Marks the set as gone rather than failed: its present taps do not report failure, but
// acquireOutputs() no longer hands it to new ones.
void TapNode::onLinkRemoved(void* data) {
    static_cast<Outputs::Link*>(data)->owner->gone = true;
}

void TapNode::onLinkError(void* data, int, int, const char* message) {
    Outputs* outputs = static_cast<Outputs::Link*>(data)->owner;
    // Several links of one set can fail; only the first is logged, though each one notifies.
    if (!outputs->failed) {
        qCWarning(lkPipeWire) << "a link to a sink failed:"
                              << (message ? message : "no reason given");
    }
    outputs->failed = true;
    outputs->node->changed();
}

void TapNode::join(TapFilter* tap) {
    // A tap listed twice would run its IO block twice per cycle.
    if (std::find(members_.begin(), members_.end(), tap) == members_.end()) {
        members_.push_back(tap);
        publish();
    }
}

// When this returns the new plan is in place and the fence has passed, so no cycle uses the tap
// and it may be destroyed.
void TapNode::leave(TapFilter* tap) {
    if (std::erase(members_, tap) > 0) {
        publish();
    }
}

// Swaps both taps in a single publish, so each cycle sees exactly one of them; a leave() followed
// by a join() would allow a cycle with neither.
void TapNode::replace(TapFilter* tap, TapFilter* next) {
    auto it = std::find(members_.begin(), members_.end(), tap);
    if (it == members_.end()) {
        return join(next);
    }
    *it = next;
    publish();
}

// The old plan is freed only once no cycle can be reading it.
void TapNode::publish() {
    auto next = std::make_unique<Plan>(Plan{members_, {}});
    for (const TapFilter* tap : members_) {
        for (Outputs* outputs : tap->outputs()) {
            // Taps on the same sink share one Outputs. Listing it twice would dequeue a second
            // buffer in begin() and lose track of the first.
            if (std::find(next->outputs.begin(), next->outputs.end(), outputs) ==
                next->outputs.end()) {
                next->outputs.push_back(outputs);
            }
        }
    }
    // The release store pairs with the acquire load in onProcess, so a cycle that sees the pointer
    // also sees the filled plan. Assigning current_ destroys the previous plan, so it has to come
    // after the fence.
    plan_.store(next.get(), std::memory_order_release);
    fence();
    current_ = std::move(next);
}

void TapNode::onStateChanged(void* data, pw_filter_state, pw_filter_state state,
                             const char* error) {
    auto* self = static_cast<TapNode*>(data);
    if (state == PW_FILTER_STATE_ERROR && !self->failed_) {
        qCWarning(lkPipeWire) << "the taps' filter failed:" << (error ? error : "no reason given");
    }
    self->streaming_ = state == PW_FILTER_STATE_STREAMING;
    // The id is taken only in states where the server has made the node, and it is kept
    // afterwards; takePort() and linkOutputs() depend on it.
    if (state == PW_FILTER_STATE_PAUSED || state == PW_FILTER_STATE_STREAMING) {
        const std::uint32_t id = pw_filter_get_node_id(self->filter_);
        if (id != SPA_ID_INVALID) {
            self->nodeId_ = id;
        }
    }
    // Losing the connection counts as failure just like an error, and nothing here clears the flag
    // again.
    if (state == PW_FILTER_STATE_ERROR || state == PW_FILTER_STATE_UNCONNECTED) {
        self->failed_ = true;
    }
    self->changed();
}

void TapNode::onAddBuffer(void*, void* portData, pw_buffer*) {
    static_cast<PortState*>(portData)->usable.store(true, std::memory_order_release);
}

// Before the buffers go: no later cycle takes one of this port, and the one in flight ends.
// The filter unmaps each buffer right after its own event and clears the port's queues only
// after the last, so a cycle between two events would still find the rest queued.
void TapNode::onRemoveBuffer(void*, void* portData, pw_buffer*) {
    auto* port = static_cast<PortState*>(portData);
    // Only the event that turns the flag off fences: with four buffers the first waits and the
    // other three pass straight through. onAddBuffer turns it on again.
    if (port->usable.exchange(false, std::memory_order_acq_rel)) {
        port->owner->fence();
    }
}

// Real-time: each sink's outputs taken once, each tap of the plan run once and summed into
// them, each output queued once.
void TapNode::onProcess(void* data, spa_io_position* position) {
    // Loaded once, so the whole cycle works on one plan even if another is published meanwhile.
    const Plan* plan = static_cast<TapNode*>(data)->plan_.load(std::memory_order_acquire);
    if (!plan || !position) {
        return;
    }
    const auto frames =
        std::uint32_t(std::min<std::uint64_t>(position->clock.duration, TapFilter::kMaxFrames));
    // All outputs are opened before any tap runs and closed after the last, because a tap may play
    // into several sinks and a sink may have several taps.
    for (Outputs* outputs : plan->outputs) {
        outputs->begin(frames);
    }
    for (TapFilter* tap : plan->taps) {
        tap->process(position);
    }
    for (Outputs* outputs : plan->outputs) {
        outputs->end();
    }
}

}  // namespace lk
