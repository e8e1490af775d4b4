#include "platform/linux/pipewire/TapNode.h"

#include <algorithm>
#include <new>
#include <utility>

#include "base/Log.h"
#include "platform/linux/pipewire/PwThreadLoop.h"
#include "platform/linux/pipewire/TapFilter.h"

namespace lk {

TapNode::TapNode(PwThreadLoop& loop) : loop_(loop) {}

TapNode::~TapNode() {
    // Every tap has left (each holds the node), so no cycle reads a plan with one in it.
    onChange_ = nullptr;
    if (filter_) {
        pw_filter_set_active(filter_, false);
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
    pw_filter_add_listener(filter_, &hook_, &events, this);
    listening_ = true;
    if (pw_filter_connect(filter_, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) < 0) {
        failed_ = true;
        return false;
    }
    return true;
}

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

TapNode::Port TapNode::takePort(pw_direction direction) {
    std::vector<Port>& spare = free_[direction == PW_DIRECTION_INPUT ? 0 : 1];
    // One whose buffers are gone: the server has taken its old links down.
    const auto unlinked = std::find_if(spare.begin(), spare.end(), [](const Port& port) {
        return !static_cast<PortState*>(port.data)->usable.load(std::memory_order_acquire);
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
    new (port.data) PortState{this};
    ++made;
    qCDebug(lkPipeWire) << "taps' filter has" << made << "ports of" << port.name;
    return port;
}

void TapNode::givePort(pw_direction direction, Port port) {
    if (port.data) {
        free_[direction == PW_DIRECTION_INPUT ? 0 : 1].push_back(std::move(port));
    }
}

pw_buffer* TapNode::dequeue(void* port) noexcept {
    return static_cast<PortState*>(port)->usable.load(std::memory_order_acquire)
               ? pw_filter_dequeue_buffer(port)
               : nullptr;
}

void TapNode::join(TapFilter* tap) {
    if (std::find(members_.begin(), members_.end(), tap) == members_.end()) {
        members_.push_back(tap);
        publish();
    }
}

void TapNode::leave(TapFilter* tap) {
    if (std::erase(members_, tap) > 0) {
        publish();
    }
}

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
    auto next = std::make_unique<Plan>(Plan{members_});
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

void TapNode::onAddBuffer(void*, void* portData, pw_buffer*) {
    static_cast<PortState*>(portData)->usable.store(true, std::memory_order_release);
}

// Before the buffers go: no later cycle takes one of this port, and the one in flight ends.
// The filter unmaps each buffer right after its own event and clears the port's queues only
// after the last, so a cycle between two events would still find the rest queued.
void TapNode::onRemoveBuffer(void*, void* portData, pw_buffer*) {
    auto* port = static_cast<PortState*>(portData);
    if (port->usable.exchange(false, std::memory_order_acq_rel)) {
        port->owner->fence();
    }
}

// Real-time: each tap of the plan once per cycle.
void TapNode::onProcess(void* data, spa_io_position* position) {
    const Plan* plan = static_cast<TapNode*>(data)->plan_.load(std::memory_order_acquire);
    if (!plan || !position) {
        return;
    }
    for (TapFilter* tap : plan->taps) {
        tap->process(position);
    }
}

}  // namespace lk
