/*
 * Runs SystemClock against real time with short delays, while the QTRY and qWait calls keep the
 * event loop turning. The handle returned by after() owns the pending call, so a test must hold it
 * for as long as the call should happen.
 */
#include <QElapsedTimer>
#include <QTest>
#include <memory>

#include "platform/linux/core/SystemClock.h"

using namespace std::chrono_literals;

namespace lk {

class TestSystemClock : public QObject {
    Q_OBJECT
private slots:
    void waitFiresOnceAfterItsDelay() {
        SystemClock clock;
        int fired = 0;
        const auto start = clock.now();
        Clock::TimePoint at;
        auto wait = clock.after(50ms, this, [&] {
            ++fired;
            at = clock.now();
        });
        QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 2000);
        QVERIFY(at - start >= 50ms);
        // Waits twice the delay again, so a timer that repeats would be seen.
        QTest::qWait(100);
        QCOMPARE(fired, 1);
    }

    void destroyedHandleOrContextCancels() {
        SystemClock clock;
        int fired = 0;
        auto context = std::make_unique<QObject>();
        // Each wait loses one thing only: this one its handle, the next its context while its
        // handle lives on.
        auto cancelled = clock.after(20ms, nullptr, [&] { ++fired; });
        auto orphaned = clock.after(20ms, context.get(), [&] { ++fired; });
        cancelled.reset();
        context.reset();
        QTest::qWait(100);
        QCOMPARE(fired, 0);
    }

    void actionMayReplaceItsOwnHandle() {
        SystemClock clock;
        int ticks = 0;
        std::unique_ptr<Clock::Wait> wait;
        std::function<void()> tick = [&] {
            if (++ticks < 3) {
                // The assignment destroys the handle whose action is still running. Runs 1 and 2
                // arm the next wait; run 3 does not.
                wait = clock.after(10ms, this, tick);
            }
        };
        wait = clock.after(10ms, this, tick);
        QTRY_COMPARE_WITH_TIMEOUT(ticks, 3, 2000);
    }
};

}  // namespace lk

QTEST_GUILESS_MAIN(lk::TestSystemClock)
#include "tst_systemclock.moc"
