// Calls the PipeWire thread hands to the main thread. Each kind of call is a bit; a pending
// bit is not posted twice, and an eventfd the main loop watches wakes it. Nothing is
// allocated on the PipeWire thread, and the bits' atomic exchange orders that thread's writes
// before the main thread's reads where tools can see it (Qt's event queue hides that order
// from ThreadSanitizer).
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace lk {

class MainThreadCalls {
public:
    // `run` is called on the main thread with the bits posted since it last ran.
    explicit MainThreadCalls(std::function<void(std::uint32_t)> run);
    ~MainThreadCalls();
    MainThreadCalls(const MainThreadCalls&) = delete;
    MainThreadCalls& operator=(const MainThreadCalls&) = delete;

    // Any thread.
    void post(std::uint32_t calls);

private:
    void drain();

    std::function<void(std::uint32_t)> run_;
    QObject context_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::atomic<std::uint32_t> pending_{0};
};

}  // namespace lk
