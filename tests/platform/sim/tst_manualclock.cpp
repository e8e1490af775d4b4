/*
 * Tests a clock whose time moves only when advance() is called. after() books an action and
 * returns a handle; advance() runs the actions that fall due, earliest first, with now() standing
 * at each one's own due time, and then stops at the end of the full step. A booking lives only as
 * long as its handle and its context object, if it has one, so the tests keep the handles in
 * variables even where they never use them again.
 */
#include <QObject>
#include <QTest>
#include <memory>

#include "platform/sim/ManualClock.h"

using namespace std::chrono_literals;

namespace lk {

class TestManualClock : public QObject {
    Q_OBJECT
private slots:
    void firesDueWaitsInOrderAtTheirOwnTime() {
        ManualClock clock;
        const auto start = clock.now();
        QList<std::pair<int, Clock::Duration>> fired;
        auto record = [&](int n) {
            // n is copied because record's parameter is gone by the time the action runs; the rest
            // outlives the clock's calls and is taken by reference.
            return [&, n] {
                fired.append({n, std::chrono::duration_cast<Clock::Duration>(clock.now() - start)});
            };
        };
        // Booked first but due last, so the order below has to come from the due times. The two
        // waits at 1 s run in the order they were booked.
        auto late = clock.after(3s, nullptr, record(3));
        auto early = clock.after(1s, nullptr, record(1));
        auto tie = clock.after(1s, nullptr, record(2));
        clock.advance(2s);
        QCOMPARE(fired, (QList<std::pair<int, Clock::Duration>>{{1, 1s}, {2, 1s}}));
        QCOMPARE(clock.now() - start, Clock::Duration(2s));
        clock.advance(1s);
        QCOMPARE(fired.size(), 3);
        // A wait that has fired no longer counts as pending, even though its handle still exists.
        QCOMPARE(clock.pendingWaits(), 0);
    }

    void waitMadeByAnActionFiresInTheSameAdvance() {
        ManualClock clock;
        int ticks = 0;
        std::unique_ptr<Clock::Wait> wait;
        std::function<void()> tick = [&] {
            ++ticks;
            // Replaces the handle of the very wait that is firing, so the clock has to cope with a
            // handle destroyed from inside its own action.
            wait = clock.after(2s, nullptr, tick);
        };
        wait = clock.after(2s, nullptr, tick);
        clock.advance(7s);
        // The ticks fall at 2, 4 and 6 s. The next one is due at 8 s and the clock stands at 7 s,
        // so nextDue(), which counts from now, gives 1 s.
        QCOMPARE(ticks, 3);
        QCOMPARE(clock.nextDue(), std::optional<Clock::Duration>(1s));
    }

    void destroyedHandleOrContextCancels() {
        ManualClock clock;
        int fired = 0;
        auto context = std::make_unique<QObject>();
        auto cancelled = clock.after(1s, nullptr, [&] { ++fired; });
        auto orphaned = clock.after(1s, context.get(), [&] { ++fired; });
        // One wait loses its handle and the other its context while its handle lives on; either
        // loss is enough to cancel.
        cancelled.reset();
        context.reset();
        clock.advance(5s);
        QCOMPARE(fired, 0);
    }

    void handleOutlivesClock() {
        std::unique_ptr<Clock::Wait> wait;
        {
            ManualClock clock;
            wait = clock.after(1s, nullptr, [] {});
        }
        wait.reset();  // must not touch the gone clock
    }

    void wallTimeMovesWithMonotonicTime() {
        ManualClock clock;
        const QDateTime start = clock.wallNow();
        QDateTime seen;
        auto wait = clock.after(90s, nullptr, [&] { seen = clock.wallNow(); });
        clock.advance(120s);
        // The action sees the wall time of its own due moment, 90 s in, and not the end of the 120
        // s step.
        QCOMPARE(seen, start.addSecs(90));
        QCOMPARE(clock.wallNow(), start.addSecs(120));
    }
};

}  // namespace lk

QTEST_GUILESS_MAIN(lk::TestManualClock)
#include "tst_manualclock.moc"
