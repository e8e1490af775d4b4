// A private null sink of ours, linked to nothing: the catch sink every tapped stream is routed
// to, as the session manager links each stream to some sink, while the stream's own ports feed
// its tap. It does not linger: the server destroys it with our connection, also when we are
// killed. Construct and destroy with the loop locked.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/linux/pipewire/PwProxy.h"

namespace lk {

class PwThreadLoop;

class TapSink {
public:
    // In the taps' node group (TapNode::kGroup), so it runs under the filter node's driver.
    TapSink(PwThreadLoop& loop, const QString& name);
    ~TapSink();
    TapSink(const TapSink&) = delete;
    TapSink& operator=(const TapSink&) = delete;

    const QString& name() const { return name_; }
    // The node's global id once the server has bound it.
    std::optional<std::uint32_t> nodeId() const { return nodeId_; }
    bool failed() const { return failed_; }
    // Called on the PipeWire thread, loop locked, after the server bound the node or refused
    // it.
    void setOnChange(std::function<void()> action) { onChange_ = std::move(action); }

private:
    static void onBound(void* data, std::uint32_t globalId);
    static void onError(void* data, int seq, int res, const char* message);

    PwThreadLoop& loop_;
    QString name_;
    std::function<void()> onChange_;  // outlives the proxy
    PwProxy proxy_;
    std::optional<std::uint32_t> nodeId_;
    bool failed_ = false;
};

}  // namespace lk
