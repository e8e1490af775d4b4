// The aggregate device at work: one filter node of ours whose input ports are linked from tap
// sinks' monitors and whose output ports are linked to real sinks, so the tapped audio passes
// our process once per cycle, in the same cycle it was played. A tap whose streams belong on
// several real sinks has one leg per sink (a tap sink and the real sink's ports), all in the
// same node, so its IO block still runs once per cycle and each stream stays on its own sink.
// The IO block runs in the filter's process callback on PipeWire's real-time thread, over
// buffer lists that point straight into the ports' own buffers (one mono buffer per port, no
// copies). Construct, connect, link and destroy with the loop locked.
#pragma once

#include <pipewire/filter.h>
#include <pipewire/pipewire.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AudioHardware.h"
#include "platform/linux/pipewire/PwProxy.h"

namespace lk {

class PwThreadLoop;

class TapFilter {
public:
    // One tap sink's monitor played into one real sink.
    struct Leg {
        std::uint32_t tapNode = 0;
        std::uint32_t sinkNode = 0;
        std::vector<std::uint32_t> sinkPorts;  // the real sink's input ports, in order
        std::vector<QString> sinkChannels;     // their audio.channel, same order
    };
    struct Config {
        QString name;  // the node name derives from it; also the node group
        // The tap's output device first. The IO block sees every leg at once: the leg's tap
        // channels repeated across as many input channels as the leg has outputs, so output
        // channel i always plays input channel i after the device's own.
        std::vector<Leg> legs;
        int deviceInputs = 0;  // leading input channels that stand for the device's own inputs
    };

    explicit TapFilter(PwThreadLoop& loop, Config config);
    // Fences the real-time callback first: once the destructor runs, no cycle is in flight and
    // none starts.
    ~TapFilter();
    TapFilter(const TapFilter&) = delete;
    TapFilter& operator=(const TapFilter&) = delete;

    // Exports the node with its ports; nodeId() follows once the server has it.
    bool connect();
    std::optional<std::uint32_t> nodeId() const { return nodeId_; }
    // Links each leg's tap sink monitor ports (FL, FR; `tapPorts`, one entry per leg) to our
    // inputs and our outputs to its real sink.
    bool link(const std::vector<std::vector<std::uint32_t>>& tapPorts);
    bool isStreaming() const;
    bool failed() const { return failed_; }
    // Called on the PipeWire thread, loop locked, after the node's state or a link changed.
    void setOnChange(std::function<void()> action) { onChange_ = std::move(action); }
    // RMS of what the IO block played, averaged over the last few cycles; any thread.
    float outputLevel() const;

    // The block each cycle runs; null plays silence. When it returns, the block handed before
    // is not running and is not called again, so its owner may go. The block must outlive its
    // time here. Main thread, loop locked or not.
    void setBlock(const IOBlock* block);

    // Stops the callback for good: once it returns no cycle touches a buffer again. Teardown
    // starts with it, before anything that makes the server take the buffers back.
    void quiesce();

    static QString inputPortName(std::size_t leg, int channel);
    std::size_t outputCount() const;
    static constexpr int kTapChannels = 2;
    // Largest buffer handled per cycle, in frames.
    static constexpr std::uint32_t kMaxFrames = 8192;

private:
    struct Link {
        TapFilter* owner = nullptr;
        PwProxy proxy;
        bool bound = false;
    };
    // Lives in the port data PipeWire allocates for each port. The server swaps a port's
    // buffers from the PipeWire thread, unmapping the old ones while the data thread may be
    // using them; a cycle only touches a port whose buffers are known to be mapped.
    struct PortState {
        TapFilter* owner = nullptr;
        std::atomic<bool> usable{false};
    };

    static void onStateChanged(void* data, pw_filter_state old, pw_filter_state state,
                               const char* error);
    static void onProcess(void* data, spa_io_position* position);
    static void onAddBuffer(void* data, void* portData, pw_buffer* buffer);
    static void onRemoveBuffer(void* data, void* portData, pw_buffer* buffer);
    static void onLinkBound(void* data, std::uint32_t globalId);
    static void onLinkError(void* data, int seq, int res, const char* message);

    bool addLink(std::uint32_t outNode, const QByteArray& outPort, std::uint32_t inNode,
                 const QByteArray& inPort);
    // Returns once the data loop has finished any cycle it was in.
    void fence();
    void process(spa_io_position* position) noexcept;

    PwThreadLoop& loop_;
    Config config_;
    pw_filter* filter_ = nullptr;
    spa_hook hook_{};
    bool listening_ = false;
    bool streaming_ = false;
    bool failed_ = false;
    std::optional<std::uint32_t> nodeId_;
    std::vector<std::unique_ptr<Link>> links_;
    std::vector<QByteArray> outNames_;  // every leg's, in order
    std::function<void()> onChange_;

    // Real-time side: allocated here, only touched by the process callback.
    std::atomic<const IOBlock*> block_{nullptr};
    std::atomic<bool> live_{true};
    std::vector<void*> inPorts_;         // kTapChannels per leg
    std::vector<void*> outPorts_;        // every leg's, in order
    std::vector<std::uint32_t> outLeg_;  // the leg of each output port
    std::vector<pw_buffer*> inBuffers_;
    std::vector<pw_buffer*> outBuffers_;
    std::vector<AudioBuffer> tapBuffers_;  // this cycle's input per input port
    std::unique_ptr<std::byte[]> inputList_;
    std::unique_ptr<std::byte[]> outputList_;
    double sampleTime_ = 0;
    double meanSquare_ = 0;
    std::atomic<std::uint32_t> levelBits_{0};
};

}  // namespace lk
