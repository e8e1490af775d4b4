// A clock for tests: monotonic and wall time stand still until the test advances them, and
// due waits fire in order of their due time (ties in the order they were made) on advance.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/Clock.h"

namespace lk {

class ManualClock final : public Clock {
public:
    // Starts on Monday 5 January 2026, 09:00 local time, unless told otherwise.
    explicit ManualClock(QDateTime wall = {});
    ~ManualClock() override;

    TimePoint now() const override { return state_->now; }
    QDateTime wallNow() const override { return state_->wall; }
    [[nodiscard]] std::unique_ptr<Wait> after(Duration delay, QObject* context,
                                              std::function<void()> action) override;

    // Moves both clocks forward by `by`, firing every wait that falls due on the way at its
    // own due time, including waits made by the actions themselves.
    void advance(Duration by);
    // Sets the wall clock alone (a time-zone change, a clock set by hand); waits don't fire.
    void setWallTime(const QDateTime& wall) { state_->wall = wall; }

    int pendingWaits() const { return int(state_->waits.size()); }
    // Time until the earliest pending wait is due.
    std::optional<Duration> nextDue() const;

private:
    struct Entry {
        QPointer<QObject> context;
        bool hasContext = false;
        std::function<void()> action;
    };
    using Key = std::pair<TimePoint, std::uint64_t>;
    struct State {
        TimePoint now;
        QDateTime wall;
        std::uint64_t nextSeq = 0;
        std::map<Key, Entry> waits;
    };
    class Handle;

    std::shared_ptr<State> state_;
};

}  // namespace lk
