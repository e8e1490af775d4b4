/*
 * Holds monotonic and wall time as values in a State shared with the handles, next to a map of
 * pending waits sorted by due time. after() adds an entry and returns a handle whose destruction
 * erases it. advance() takes out due entries in order and runs their actions on the calling
 * thread.
 */
#include "platform/sim/ManualClock.h"

#include <QDate>
#include <QTime>

namespace lk {

class ManualClock::Handle final : public Clock::Wait {
public:
    Handle(std::weak_ptr<State> state, Key key) : state_(std::move(state)), key_(key) {}
    ~Handle() override {
        // The weak pointer lets a handle outlive the clock; erasing the key of a fired wait does
        // nothing.
        if (auto state = state_.lock()) {
            state->waits.erase(key_);
        }
    }

private:
    std::weak_ptr<State> state_;
    Key key_;
};

ManualClock::ManualClock(QDateTime wall) : state_(std::make_shared<State>()) {
    // An arbitrary but fixed start, far from the epoch so subtraction never underflows.
    state_->now = TimePoint(std::chrono::hours(24 * 365));
    state_->wall = wall.isValid() ? wall : QDateTime(QDate(2026, 1, 5), QTime(9, 0));
}

ManualClock::~ManualClock() = default;

std::unique_ptr<Clock::Wait> ManualClock::after(Duration delay, QObject* context,
                                                std::function<void()> action) {
    // A negative delay counts as zero; the sequence number keeps keys with equal due times
    // distinct.
    const Key key{state_->now + std::max(delay, Duration::zero()), state_->nextSeq++};
    state_->waits.emplace(key, Entry{context, context != nullptr, std::move(action)});
    return std::make_unique<Handle>(state_, key);
}

void ManualClock::advance(Duration by) {
    const TimePoint target = state_->now + std::max(by, Duration::zero());
    const QDateTime wallTarget = state_->wall.addMSecs(by.count());
    const TimePoint start = state_->now;
    const QDateTime wallStart = state_->wall;
    // Keep the state alive even if an action destroys this clock's owner's objects.
    auto state = state_;
    while (!state->waits.empty() && state->waits.begin()->first.first <= target) {
        // The node leaves the map before its action runs, so an action may destroy its own handle.
        auto node = state->waits.extract(state->waits.begin());
        state->now = node.key().first;
        state->wall =
            wallStart.addMSecs(std::chrono::duration_cast<Duration>(state->now - start).count());
        Entry& entry = node.mapped();
        // A null context alone can't tell "none given" from "destroyed since"; hasContext does.
        if (!entry.hasContext || entry.context) {
            entry.action();
        }
    }
    state->now = target;
    state->wall = wallTarget;
}

std::optional<Clock::Duration> ManualClock::nextDue() const {
    if (state_->waits.empty()) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<Duration>(state_->waits.begin()->first.first - state_->now);
}

}  // namespace lk
