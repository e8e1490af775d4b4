// The one filter node every tap runs in, so the server wakes us once per cycle whatever the
// number of taps. Each tap (TapFilter) takes ports from the node and joins the node's plan:
// the list of taps the real-time callback runs, published whole and swapped in atomically, the
// old one freed only after the data thread has finished any cycle that could still read it.
// Every tap that plays into a real sink plays through the same output ports, one per sink
// channel, made and linked with the first such tap and unlinked after the last: each cycle the
// first tap renders straight into them, the others' renders are added, what no tap played
// into is cleared, and each is queued once.
// A port a tap or a sink's outputs give back is kept, unlinked, for the next: the filter's own
// cycle walks its port list without a lock, so a port is never removed from a running node;
// all go with the node, which goes with the last tap holding it. A port is taken again once
// its links are gone: the server has taken its buffers back, or the graph shows no link left
// (an output keeps its buffers while the node runs). Construct, connect and destroy with the
// loop locked.
#pragma once

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>

#include <QByteArray>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AudioHardware.h"

namespace lk {

class PwThreadLoop;
class TapFilter;

class TapNode {
public:
    // The node group the node and the catch sink share, so the server runs them under one
    // driver: a stream the session manager links to the catch sink is then scheduled by our
    // node's driver from its first cycle, and our links to its ports never move it to another
    // driver while it plays (a native libpipewire 0.3.65 client can crash on such a move).
    static constexpr const char* kGroup = "larkspindle.tap";

    explicit TapNode(PwThreadLoop& loop);
    ~TapNode();
    TapNode(const TapNode&) = delete;
    TapNode& operator=(const TapNode&) = delete;

    // Exports the node, without ports; nodeId() follows once the server has it.
    bool connect();
    std::optional<std::uint32_t> nodeId() const { return nodeId_; }
    bool isStreaming() const { return streaming_; }
    bool failed() const { return failed_; }
    PwThreadLoop& loop() const { return loop_; }
    // Called on the PipeWire thread, loop locked, after the node's state changed.
    void setOnChange(std::function<void()> action) { onChange_ = std::move(action); }
    // Whether the graph shows no link left on a port of `node`, by name. Loop locked.
    using PortUnlinked = std::function<bool(std::uint32_t node, const QByteArray& port)>;
    void setPortUnlinked(PortUnlinked test) { portUnlinked_ = std::move(test); }

    struct Port {
        void* data = nullptr;  // null when the filter refused it
        QByteArray name;       // unique in the node: links find it by name
    };
    // A mono float port, unlinked: one given back before, else a new one.
    Port takePort(pw_direction direction);
    // Back for the next tap once its links are gone; its tap no longer touches it.
    void givePort(pw_direction direction, Port port);
    // The next buffer of `port`, unless the server is taking its buffers back. Real-time.
    static pw_buffer* dequeue(void* port) noexcept;

    // One real sink's ports as the taps playing there share them.
    class Outputs;
    // The outputs to `sinkPorts` (the sink's input ports, in order) of `sinkNode`: the ones
    // other taps play through, else new ones. Null when the filter refused a port.
    Outputs* acquireOutputs(std::uint32_t sinkNode, const std::vector<std::uint32_t>& sinkPorts);
    // Links them to their sink unless they are; needs nodeId(). The links are passive: they
    // do not keep the sink running, so a sink with nothing to play suspends (and the node
    // rests with it) whatever taps there are; the streams feeding a tap run it.
    bool linkOutputs(Outputs* outputs);
    static bool outputsLinked(const Outputs* outputs);
    static bool outputsFailed(const Outputs* outputs);
    // Once no tap in the plan plays through them any more (after leave()).
    void releaseOutputs(Outputs* outputs);
    // If no tap has played into this cycle's outputs yet, points `channels` (one per port) at
    // the ports' own buffers for a tap to render straight into, and returns true; a port
    // without a buffer keeps what `channels` held. Real-time, from a tap of the plan.
    static bool claim(Outputs* outputs, AudioBuffer* channels) noexcept;
    // Adds a tap's rendered channels (one per port, `frames` floats each, the next channel
    // TapFilter::kMaxFrames on) into this cycle's outputs, which another tap claimed. Real-time,
    // from a tap of the plan.
    static void mix(Outputs* outputs, const float* rendered, std::uint32_t frames) noexcept;
    // A buffer's mapped data, if any. Real-time.
    static spa_data* dataOf(pw_buffer* buffer) noexcept;

    // A link this node's taps make to or from its ports. Not lingering: the server removes it
    // with our connection, also when we are killed. Null when the server refused it.
    pw_proxy* createLink(std::uint32_t outNode, const QByteArray& outPort, std::uint32_t inNode,
                         const QByteArray& inPort, bool passive = false);

    // Joins or leaves the plan; when leave() returns no cycle runs `tap` any more.
    void join(TapFilter* tap);
    void leave(TapFilter* tap);
    // `next` runs where `tap` ran, from the same cycle on; when it returns no cycle runs `tap`.
    void replace(TapFilter* tap, TapFilter* next);

    // Returns once the data loop has finished any cycle it was in.
    void fence();

private:
    // Lives in the port data PipeWire allocates for each port. The server swaps a port's
    // buffers from the PipeWire thread, unmapping the old ones while the data thread may be
    // using them; a cycle only touches a port whose buffers are known to be mapped.
    struct PortState {
        TapNode* owner = nullptr;
        std::atomic<bool> usable{false};
    };
    struct Plan {
        std::vector<TapFilter*> taps;
        std::vector<Outputs*> outputs;  // those the taps play through
    };

    static void onStateChanged(void* data, pw_filter_state old, pw_filter_state state,
                               const char* error);
    static void onProcess(void* data, spa_io_position* position);
    static void onAddBuffer(void* data, void* portData, pw_buffer* buffer);
    static void onRemoveBuffer(void* data, void* portData, pw_buffer* buffer);
    static void onLinkBound(void* data, std::uint32_t globalId);
    static void onLinkRemoved(void* data);
    static void onLinkError(void* data, int seq, int res, const char* message);
    void changed();

    void publish();

    PwThreadLoop& loop_;
    pw_filter* filter_ = nullptr;
    spa_hook hook_{};
    bool listening_ = false;
    bool streaming_ = false;
    bool failed_ = false;
    std::optional<std::uint32_t> nodeId_;
    std::function<void()> onChange_;
    PortUnlinked portUnlinked_;
    std::vector<Port> free_[2];       // by direction: given back, for the next tap
    std::uint32_t made_[2] = {0, 0};  // ports ever made, by direction
    std::vector<std::unique_ptr<Outputs>> outputs_;
    std::vector<TapFilter*> members_;         // main thread: the taps of the next plan
    std::unique_ptr<Plan> current_;           // what plan_ points at
    std::atomic<const Plan*> plan_{nullptr};  // real-time side reads only this
};

}  // namespace lk
