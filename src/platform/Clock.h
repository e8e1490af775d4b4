// The clock seam: monotonic time with one-shot waits, and the wall clock. Real timers in the
// program, manual time in tests.
#pragma once

#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace lk {

class Clock {
public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    // Destroying the handle cancels a wait that has not fired yet.
    class Wait {
    public:
        virtual ~Wait() = default;
    };

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    virtual QDateTime wallNow() const = 0;
    // Runs `action` once on the main thread after `delay` of monotonic time, unless the
    // handle is destroyed first or `context` is gone.
    [[nodiscard]] virtual std::unique_ptr<Wait> after(Duration delay, QObject* context,
                                                      std::function<void()> action) = 0;
};

}  // namespace lk
