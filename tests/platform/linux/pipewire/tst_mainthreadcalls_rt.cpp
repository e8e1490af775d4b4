// Calls handed from another thread to the main thread: none is lost however the posts and the
// main loop interleave, a call already pending runs once, and what the other thread wrote
// before posting is seen by the call (clean under ThreadSanitizer, which cannot see the order
// Qt's own event queue gives).
#include <QtTest>
#include <thread>

#include "platform/linux/pipewire/MainThreadCalls.h"

using namespace lk;

class TestMainThreadCalls : public QObject {
    Q_OBJECT

private slots:
    void pendingCallsRunOnceOnTheMainThread() {
        std::vector<std::uint32_t> runs;
        MainThreadCalls calls([&](std::uint32_t bits) {
            QCOMPARE(QThread::currentThread(), thread());
            runs.push_back(bits);
        });
        calls.post(1);
        calls.post(2);
        calls.post(1);
        QVERIFY(runs.empty());  // never from inside post()
        QTRY_COMPARE(runs, std::vector<std::uint32_t>{3});
        QTest::qWait(20);
        QCOMPARE(runs.size(), 1u);
    }

    void noCallIsLostToAnotherThread() {
        constexpr int kPosts = 5000;
        std::atomic<int> last{0};
        int seen = 0;
        int runs = 0;
        QEventLoop loop;  // a real main loop: QTRY's polling would drain only now and then
        MainThreadCalls calls([&](std::uint32_t) {
            ++runs;
            seen = last.load(std::memory_order_relaxed);
            if (seen == kPosts) {
                loop.quit();
            }
        });
        std::jthread poster([&] {
            for (int i = 1; i <= kPosts; ++i) {
                last.store(i, std::memory_order_relaxed);
                calls.post(1);
                // Paced so that drains land between posts, not only after them.
                std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 10));
            }
        });
        // However the posts and the drains interleave, the last post reaches the main thread.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(seen, kPosts);
        QVERIFY(runs <= kPosts);
        qInfo("FIGURE %d posts ran as %d calls", kPosts, runs);
    }

    void whatWasWrittenBeforeAPostIsSeenByItsCall() {
        constexpr int kRounds = 500;
        int written = 0;  // plain: only the posts order the two threads' use of it
        std::atomic<int> acknowledged{0};
        QList<int> seen;
        QEventLoop loop;
        MainThreadCalls calls([&](std::uint32_t) {
            seen.append(written);
            acknowledged.store(written, std::memory_order_release);
            if (seen.size() == kRounds) {
                loop.quit();
            }
        });
        std::jthread poster([&](std::stop_token stop) {
            for (int i = 1; i <= kRounds && !stop.stop_requested(); ++i) {
                written = i;
                calls.post(1);
                while (acknowledged.load(std::memory_order_acquire) != i &&
                       !stop.stop_requested()) {
                    std::this_thread::yield();
                }
            }
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(seen.size(), qsizetype(kRounds));
        for (int i = 0; i < kRounds; ++i) {
            QCOMPARE(seen[i], i + 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestMainThreadCalls)
#include "tst_mainthreadcalls_rt.moc"
