// Our connection to the PipeWire server: a thread loop, a context and a core, owned together.
// PipeWire calls us back on the loop's thread with the loop locked; the main thread takes the
// same lock (Lock) before it touches anything PipeWire owns. The loop and context live as long
// as this object; the core (the connection itself) can be dropped and made again when the
// server goes away and comes back.
#pragma once

#include <pipewire/pipewire.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace lk {

class PwThreadLoop {
public:
    PwThreadLoop();
    ~PwThreadLoop();
    PwThreadLoop(const PwThreadLoop&) = delete;
    PwThreadLoop& operator=(const PwThreadLoop&) = delete;

    // Starts the thread and connects; false when there is no server. Call without the lock.
    bool connect();
    // Starts the thread without connecting; false only when PipeWire itself cannot run.
    bool start();
    // With the lock held: connects a new core, dropping any old one first. Every proxy of the
    // old core must be gone by then.
    bool connectCore();
    // With the lock held: drops the core (after its proxies).
    void disconnectCore();
    bool isConnected() const { return core_ != nullptr && !broken_; }
    // Called on the loop's thread, with the lock held, when the server closes the connection.
    void setOnBroken(std::function<void()> action) { onBroken_ = std::move(action); }

    pw_thread_loop* loop() const { return loop_; }
    pw_core* core() const { return core_; }

    class Lock {
    public:
        explicit Lock(const PwThreadLoop& owner) : loop_(owner.loop_) {
            pw_thread_loop_lock(loop_);
        }
        ~Lock() { pw_thread_loop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pw_thread_loop* loop_;
    };

    // With the lock held: wakes every waiter (call from the loop's thread after a change).
    void signal() { pw_thread_loop_signal(loop_, false); }
    // With the lock held: waits until `done()` or the timeout; returns done().
    template <typename Pred>
    bool waitUntil(Pred done, std::chrono::milliseconds timeout) {
        timespec deadline{};
        pw_thread_loop_get_time(loop_, &deadline,
                                std::int64_t(timeout.count()) * SPA_NSEC_PER_MSEC);
        while (!done() && !broken_) {
            if (pw_thread_loop_timed_wait_full(loop_, &deadline) != 0) {
                break;
            }
        }
        return done();
    }
    // With the lock held: a round trip to the server, so every request sent before it has
    // been handled and every event it caused has arrived.
    bool sync(std::chrono::milliseconds timeout);
    // With the lock held: the same round trip without the wait; synced(seq) tells when it is
    // done.
    int startSync();
    bool synced(int seq) const { return doneSeq_ == seq; }

private:
    static void onCoreDone(void* data, uint32_t id, int seq);
    static void onCoreError(void* data, uint32_t id, int seq, int res, const char* message);

    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    spa_hook coreListener_{};
    int pendingSeq_ = -1;
    int doneSeq_ = -1;
    bool started_ = false;
    std::function<void()> onBroken_;
    std::atomic<bool> broken_{false};  // read without the lock by isConnected()
};

}  // namespace lk
