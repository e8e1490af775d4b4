/*
 * Owns the PipeWire thread and the connection made on it. start() creates the context and runs the
 * thread once; connectCore() can then be called repeatedly, each time replacing the core and
 * resetting the sync and broken state. Core events on the loop's thread update doneSeq_ and
 * broken_ and signal, which wakes sync() and other waitUntil() callers.
 */
#include "platform/linux/pipewire/PwThreadLoop.h"

#include <cerrno>

namespace lk {

PwThreadLoop::PwThreadLoop() {
    pw_init(nullptr, nullptr);
    loop_ = pw_thread_loop_new("larkspindle-pw", nullptr);
}

PwThreadLoop::~PwThreadLoop() {
    if (loop_) {
        // The thread is stopped first, without the lock held, so nothing runs while the core, the
        // context and finally the loop beneath them are destroyed.
        pw_thread_loop_stop(loop_);
    }
    disconnectCore();
    if (context_) {
        pw_context_destroy(context_);
    }
    if (loop_) {
        pw_thread_loop_destroy(loop_);
    }
    pw_deinit();
}

bool PwThreadLoop::connect() {
    if (!start()) {
        return false;
    }
    Lock lock(*this);
    return connectCore();
}

bool PwThreadLoop::start() {
    if (!loop_) {
        return false;
    }
    if (!context_) {
        // The real-time configuration loads the module that gives the data thread, where the
        // tap filter runs inside the graph's cycle, real-time priority (directly or through
        // RTKit): at normal priority a busy machine makes it miss cycles, heard as dropouts.
        context_ =
            pw_context_new(pw_thread_loop_get_loop(loop_),
                           pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
        if (!context_) {
            return false;
        }
    }
    if (!started_) {
        // Stays false on failure, so a later call tries again.
        started_ = pw_thread_loop_start(loop_) == 0;
    }
    return started_;
}

bool PwThreadLoop::connectCore() {
    disconnectCore();
    if (!context_) {
        return false;
    }
    core_ = pw_context_connect(context_, nullptr, 0);
    if (!core_) {
        return false;
    }
    static const pw_core_events events = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = &PwThreadLoop::onCoreDone;
        e.error = &PwThreadLoop::onCoreError;
        return e;
    }();
    pendingSeq_ = doneSeq_ = -1;
    broken_ = false;
    pw_core_add_listener(core_, &coreListener_, &events, this);
    return true;
}

void PwThreadLoop::disconnectCore() {
    if (!core_) {
        return;
    }
    spa_hook_remove(&coreListener_);
    pw_core_disconnect(core_);
    core_ = nullptr;
}

bool PwThreadLoop::sync(std::chrono::milliseconds timeout) {
    if (!isConnected()) {
        return false;
    }
    // The lock is held, so the reply cannot be handled before the wait below releases it.
    const int seq = pw_core_sync(core_, PW_ID_CORE, 0);
    pendingSeq_ = seq;
    return waitUntil([&] { return doneSeq_ == seq; }, timeout);
}

void PwThreadLoop::onCoreDone(void* data, uint32_t id, int seq) {
    auto* self = static_cast<PwThreadLoop*>(data);
    if (id == PW_ID_CORE) {
        self->doneSeq_ = seq;
        self->signal();
    }
}

void PwThreadLoop::onCoreError(void* data, uint32_t id, int, int res, const char*) {
    auto* self = static_cast<PwThreadLoop*>(data);
    // -EPIPE on the core means the connection is lost; broken_ makes onBroken_ run once per
    // connection.
    if (id == PW_ID_CORE && res == -EPIPE && !self->broken_) {
        self->broken_ = true;
        self->signal();
        if (self->onBroken_) {
            self->onBroken_();
        }
    }
}

}  // namespace lk
