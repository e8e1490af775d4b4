// The aggregate device at work: one tap's section of the shared filter node (TapNode), with
// input ports linked straight from the tapped streams' own output ports, playing through the
// node's outputs to real sinks, so the tapped audio passes our process once per cycle, in the
// same cycle it was played. A tap whose streams belong on several real sinks has one leg per
// sink (two input ports and the node's outputs to that sink), all in the same tap, so its IO block
// still runs once per cycle and each stream stays on its own sink. The IO block runs in the node's
// process callback on PipeWire's real-time thread, reading straight from the input ports' buffers
// and writing into a buffer of the tap's own, which is summed into the outputs every tap on that
// sink shares. Construct, connect, link and destroy with the loop locked.
#pragma once

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/AudioHardware.h"
#include "platform/linux/pipewire/PwProxy.h"
#include "platform/linux/pipewire/TapNode.h"

namespace lk {

class TapFilter {
public:
    // The streams of one leg played into one real sink.
    struct Leg {
        std::uint32_t sinkNode = 0;
        std::vector<std::uint32_t> sinkPorts;  // the real sink's input ports, in order
    };
    struct Config {
        // The tap's output device first. The IO block sees every leg at once: the leg's tap
        // channels repeated across as many input channels as the leg has outputs, so output
        // channel i always plays input channel i after the device's own.
        std::vector<Leg> legs;
        int deviceInputs = 0;  // leading input channels that stand for the device's own inputs
    };

    TapFilter(std::shared_ptr<TapNode> node, Config config);
    // Fences the real-time callback first: once the destructor runs, no cycle is in flight and
    // none starts; its ports go back to the node.
    ~TapFilter();
    TapFilter(const TapFilter&) = delete;
    TapFilter& operator=(const TapFilter&) = delete;

    // Takes its ports from the node and joins its cycle.
    bool connect();
    std::optional<std::uint32_t> nodeId() const { return node_->nodeId(); }
    // Links the node's outputs to each leg's real sink unless another tap did, from leg
    // `firstLeg` on.
    bool link(std::size_t firstLeg = 0);

    // A tap like this one with one more leg, in its place: it keeps this tap's ports, outputs,
    // feeds and block, takes ports and outputs for the new leg and takes this tap's place in
    // the node's plan in one step, so the IO block never runs twice or not at all in a cycle.
    // The new leg's outputs still need link(). This tap is left with nothing, to be destroyed.
    // Null when the node has no ports to give (this tap then runs on as it was).
    std::unique_ptr<TapFilter> withLeg(Leg leg);
    // Whether the outputs are linked (the server has every link), and whether the node also
    // streams: it runs only while a sink it plays into does.
    bool isLinked() const;
    bool isStreaming() const;
    bool failed() const;

    // One stream port feeding one of our inputs: leg l's channel c is input l * kTapChannels + c.
    struct Feed {
        std::uint32_t node = 0;  // the stream
        std::uint32_t port = 0;  // its output port, by global id
        std::uint32_t input = 0;
        auto operator<=>(const Feed&) const = default;
    };
    // Links what is new in `feeds` and drops the links of what is not in it any more. A feed
    // the server refuses (its port went meanwhile) is not tried again while it is wanted, and
    // fails nothing else.
    void feed(const std::set<Feed>& feeds);
    // Called on the PipeWire thread, loop locked, after a link changed.
    void setOnChange(std::function<void()> action) { onChange_ = std::move(action); }
    // RMS of what the IO block rendered, averaged over the last few cycles; any thread.
    float outputLevel() const;

    // The block each cycle runs; null plays silence. When it returns, the block handed before
    // is not running and is not called again, so its owner may go. The block must outlive its
    // time here. Main thread, loop locked or not.
    void setBlock(const IOBlock* block);

    // Stops the callback for good: once it returns no cycle touches a buffer again. Teardown
    // starts with it, before anything that makes the server take the buffers back.
    void quiesce();

    std::size_t outputCount() const;
    static constexpr int kTapChannels = 2;
    // Largest buffer handled per cycle, in frames.
    static constexpr std::uint32_t kMaxFrames = 8192;

    // One cycle of this tap, from the node's callback. Real-time.
    void process(spa_io_position* position) noexcept;
    // The node's outputs it plays through, one per leg.
    const std::vector<TapNode::Outputs*>& outputs() const { return outputs_; }

private:
    struct Link {
        TapFilter* owner = nullptr;
        PwProxy proxy;
        bool bound = false;
    };
    static void onLinkBound(void* data, std::uint32_t globalId);
    static void onLinkError(void* data, int seq, int res, const char* message);

    std::unique_ptr<Link> makeLink(std::uint32_t outNode, const QByteArray& outPort,
                                   std::uint32_t inNode, const QByteArray& inPort);

    std::shared_ptr<TapNode> node_;  // outlives everything below
    Config config_;
    bool failed_ = false;
    bool joined_ = false;
    std::map<Feed, std::unique_ptr<Link>> feeds_;  // streams to our inputs
    std::vector<QByteArray> inNames_;              // kTapChannels per leg
    std::function<void()> onChange_;

    // Real-time side: allocated here, only touched by the process callback.
    std::atomic<const IOBlock*> block_{nullptr};
    std::atomic<bool> live_{true};
    std::vector<void*> inPorts_;              // kTapChannels per leg
    std::vector<TapNode::Outputs*> outputs_;  // one per leg
    std::vector<std::uint32_t> outLeg_;       // the leg of each output channel
    std::vector<pw_buffer*> inBuffers_;
    std::vector<AudioBuffer> tapBuffers_;  // this cycle's input per input port
    std::vector<std::uint32_t> legStart_;  // each leg's first output channel
    std::vector<char> claimed_;            // this cycle: the leg rendered into its outputs
    std::unique_ptr<std::byte[]> inputList_;
    std::unique_ptr<std::byte[]> outputList_;
    std::unique_ptr<float[]> rendered_;  // kMaxFrames per output channel
    double sampleTime_ = 0;
    double meanSquare_ = 0;
    std::atomic<std::uint32_t> levelBits_{0};
};

}  // namespace lk
