// The ring between the capture and playback callbacks: order, bounds, and a producer and a
// consumer thread at once (run under ThreadSanitizer too).
#include <QtTest>
#include <thread>

#include "platform/linux/pipewire/SpscRing.h"

using lk::SpscRing;

// Checks the ring's counts and order on one thread, then streams a long run of numbers from a
// producer thread to a consumer. push, pop and skip return how many samples they moved, which may
// be fewer than asked for, and the caller has to go on from that count.
class TestSpscRing : public QObject {
    Q_OBJECT

private slots:
    void fullRingTakesNoMoreAndEmptyGivesNothing() {
        SpscRing ring(6);  // rounded up to 8
        QCOMPARE(ring.capacity(), std::size_t(8));
        const float in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        QCOMPARE(ring.push(in, 10), std::size_t(8));
        QCOMPARE(ring.push(in, 1), std::size_t(0));
        float out[10] = {};
        // Drops the oldest three samples, 1 to 3, so the pop below finds five and starts at 4.
        QCOMPARE(ring.skip(3), std::size_t(3));
        QCOMPARE(ring.pop(out, 10), std::size_t(5));
        QCOMPARE(out[0], 4.0f);
        QCOMPARE(out[4], 8.0f);
        QCOMPARE(ring.pop(out, 1), std::size_t(0));
        // Wraps around the end of its storage.
        QCOMPARE(ring.push(in, 7), std::size_t(7));
        QCOMPARE(ring.pop(out, 7), std::size_t(7));
        QCOMPARE(out[6], 7.0f);
    }

    void producerAndConsumerThreadsSeeEverySampleInOrder() {
        SpscRing ring(1024);
        // Far more than the 1024 slots, so the storage is reused many times, yet small enough for
        // a float to hold every value exactly.
        constexpr int kTotal = 200000;
        std::thread producer([&] {
            float block[64];
            int next = 0;
            while (next < kTotal) {
                const int n = std::min(64, kTotal - next);
                for (int i = 0; i < n; ++i) {
                    block[i] = float(next + i);
                }
                // Advances only by what the ring took. If it accepts 10 of 64, next grows by 10
                // and the other 54 are built and offered again, so a full ring costs a retry and
                // loses nothing.
                next += int(ring.push(block, std::size_t(n)));
            }
        });
        int expected = 0;
        bool inOrder = true;
        float block[100];
        while (expected < kTotal) {
            const std::size_t n = ring.pop(block, 100);
            for (std::size_t i = 0; i < n; ++i) {
                inOrder = inOrder && block[i] == float(expected++);
            }
        }
        // Joined before any check: a failing QVERIFY returns at once, and destroying a thread that
        // is still joinable ends the program.
        producer.join();
        QVERIFY(inOrder);
        QCOMPARE(ring.available(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestSpscRing)
#include "tst_spscring_rt.moc"
