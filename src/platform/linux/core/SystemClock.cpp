/*
 * Turns a delay into a single-shot QTimer owned by the returned handle, so destroying the handle
 * before the timeout cancels the action.
 */
#include "platform/linux/core/SystemClock.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace lk {

namespace {

class TimerWait final : public Clock::Wait {
public:
    explicit TimerWait(QTimer* timer) : timer_(timer) {}
    ~TimerWait() override {
        if (timer_) {
            timer_->stop();
            timer_->disconnect();
            // The handle may be dropped from inside the timer's own timeout.
            timer_->deleteLater();
        }
    }

private:
    QPointer<QTimer> timer_;
};

}  // namespace

std::unique_ptr<Clock::Wait> SystemClock::after(Duration delay, QObject* context,
                                                std::function<void()> action) {
    auto* timer = new QTimer;
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // QTimer takes an int: a delay of -5 becomes 0 and fires on the next event loop pass, and one
    // too long for an int is capped.
    const auto ms = std::clamp<Duration::rep>(delay.count(), 0, std::numeric_limits<int>::max());
    timer->setInterval(int(ms));
    // With a context, destroying that object drops the connection, so the action never runs.
    if (context) {
        QObject::connect(timer, &QTimer::timeout, context, std::move(action));
    } else {
        QObject::connect(timer, &QTimer::timeout, std::move(action));
    }
    timer->start();
    return std::make_unique<TimerWait>(timer);
}

}  // namespace lk
