// The real clock: steady time for waits, the local wall clock, and one-shot precise timers
// on the calling (main) thread.
#pragma once

#include "platform/Clock.h"

namespace lk {

class SystemClock final : public Clock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    QDateTime wallNow() const override { return QDateTime::currentDateTime(); }
    [[nodiscard]] std::unique_ptr<Wait> after(Duration delay, QObject* context,
                                              std::function<void()> action) override;
};

}  // namespace lk
