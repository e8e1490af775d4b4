// Owns one PipeWire proxy and the listeners on it: destruction removes the listeners and
// destroys the proxy, so no callback can reach a freed owner. Use with the loop locked.
#pragma once

#include <pipewire/pipewire.h>

namespace lk {

class PwProxy {
public:
    PwProxy() = default;
    explicit PwProxy(pw_proxy* proxy) : proxy_(proxy) {}
    ~PwProxy() { reset(); }
    PwProxy(const PwProxy&) = delete;
    PwProxy& operator=(const PwProxy&) = delete;

    // Takes ownership of `proxy`, releasing the one held before.
    void adopt(pw_proxy* proxy) {
        reset();
        proxy_ = proxy;
    }
    pw_proxy* get() const { return proxy_; }
    explicit operator bool() const { return proxy_ != nullptr; }
    // The interface's own listener (node info, metadata properties, ...).
    spa_hook* objectHook() { return &objectHook_; }
    // Bound, removed and error events of the proxy itself.
    void listen(const pw_proxy_events* events, void* data) {
        pw_proxy_add_listener(proxy_, &proxyHook_, events, data);
        listening_ = true;
    }
    void setObjectListening() { objectListening_ = true; }

    void reset() {
        if (!proxy_) {
            return;
        }
        if (objectListening_) {
            spa_hook_remove(&objectHook_);
        }
        if (listening_) {
            spa_hook_remove(&proxyHook_);
        }
        pw_proxy_destroy(proxy_);
        proxy_ = nullptr;
        listening_ = objectListening_ = false;
    }

private:
    pw_proxy* proxy_ = nullptr;
    spa_hook objectHook_{};
    spa_hook proxyHook_{};
    bool listening_ = false;
    bool objectListening_ = false;
};

}  // namespace lk
