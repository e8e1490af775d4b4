/*
 * Asks the server for a null sink and records its answer. The constructor sends the request;
 * onBound() or onError() later stores the outcome, signals the loop and runs the owner's callback.
 */
#include "platform/linux/pipewire/TapSink.h"

#include "platform/linux/pipewire/PwThreadLoop.h"
#include "platform/linux/pipewire/TapNode.h"

namespace lk {

TapSink::TapSink(PwThreadLoop& loop, const QString& name) : loop_(loop), name_(name) {
    const QByteArray nodeName = name.toUtf8();
    pw_properties* props = pw_properties_new(
        PW_KEY_FACTORY_NAME, "support.null-audio-sink", PW_KEY_NODE_NAME, nodeName.constData(),
        PW_KEY_NODE_DESCRIPTION, "Larkspindle", PW_KEY_MEDIA_CLASS, "Audio/Sink",
        PW_KEY_OBJECT_LINGER, "false", PW_KEY_NODE_VIRTUAL, "true", PW_KEY_PRIORITY_SESSION, "0",
        PW_KEY_PRIORITY_DRIVER, "0", "audio.position", "[ FL FR ]", "monitor.channel-volumes",
        "false", PW_KEY_NODE_GROUP, TapNode::kGroup, nullptr);
    auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(
        loop_.core(), "adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, &props->dict, 0));
    // The call only borrows the properties, so they are freed here whether or not it returned a
    // proxy.
    pw_properties_free(props);
    // No callback can be set yet at this point, so the owner learns of this failure from failed().
    if (!proxy) {
        failed_ = true;
        return;
    }
    // Static because a listener keeps a pointer to its event table, which must outlive this
    // constructor.
    static const pw_proxy_events events = [] {
        pw_proxy_events e{};
        e.version = PW_VERSION_PROXY_EVENTS;
        e.bound = &TapSink::onBound;
        e.error = &TapSink::onError;
        return e;
    }();
    proxy_.adopt(proxy);
    proxy_.listen(&events, this);
}

TapSink::~TapSink() {
    onChange_ = nullptr;  // nothing of ours reacts to our own teardown
}

void TapSink::onBound(void* data, std::uint32_t globalId) {
    auto* self = static_cast<TapSink*>(data);
    // Stored before the signal, so a woken waiter finds the id.
    self->nodeId_ = globalId;
    self->loop_.signal();
    if (self->onChange_) {
        self->onChange_();
    }
}

void TapSink::onError(void* data, int, int, const char*) {
    auto* self = static_cast<TapSink*>(data);
    self->failed_ = true;
    self->loop_.signal();
    if (self->onChange_) {
        self->onChange_();
    }
}

}  // namespace lk
