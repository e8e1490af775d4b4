// The real-time rules of a tap's IO callback, proven rather than promised: it runs on a real
// thread while the main thread keeps changing the gain (clean under ThreadSanitizer), and it
// allocates nothing, takes no lock and makes no system call.
#include <dlfcn.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTest>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <thread>

#include "TestBuffers.h"
#include "audio/AppVolumeTap.h"
#include "platform/sim/SimAudioHardware.h"

#if defined(__SANITIZE_THREAD__)
#define LK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LK_TSAN 1
#endif
#endif

using namespace lk;

// --- Counting allocations and locks on the thread that asks for it ---

namespace {
thread_local bool tlCounting = false;
thread_local int tlAllocations = 0;
thread_local int tlLocks = 0;

void* counted(std::size_t size) {
    if (tlCounting) {
        ++tlAllocations;
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void* countedAligned(std::size_t size, std::align_val_t align) {
    if (tlCounting) {
        ++tlAllocations;
    }
    const auto a = std::size_t(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) {
        return p;
    }
    throw std::bad_alloc();
}

// Counts for the current thread while alive.
struct Guard {
    Guard() {
        tlAllocations = 0;
        tlLocks = 0;
        tlCounting = true;
    }
    ~Guard() { tlCounting = false; }
};
}  // namespace

void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return counted(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) {
    return countedAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return countedAligned(size, a);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

#ifndef LK_TSAN
// Every pthread lock entry point (std::mutex, std::shared_mutex, QMutex's slow path) passes
// through these; ThreadSanitizer keeps its own.
#define LK_COUNT_LOCK(name, type)                                                     \
    extern "C" int name(type* lock) {                                                 \
        static auto next = reinterpret_cast<int (*)(type*)>(dlsym(RTLD_NEXT, #name)); \
        if (tlCounting) {                                                             \
            ++tlLocks;                                                                \
        }                                                                             \
        return next(lock);                                                            \
    }
LK_COUNT_LOCK(pthread_mutex_lock, pthread_mutex_t)
LK_COUNT_LOCK(pthread_mutex_trylock, pthread_mutex_t)
LK_COUNT_LOCK(pthread_rwlock_rdlock, pthread_rwlock_t)
LK_COUNT_LOCK(pthread_rwlock_wrlock, pthread_rwlock_t)
LK_COUNT_LOCK(pthread_spin_lock, pthread_spinlock_t)
#endif

namespace {

// One started per-source tap on a simulated system, and its registered IO block.
struct MusicTap {
    MusicTap() {
        speakers = sim.addDevice(QStringLiteral("speakers"));
        sim.setDefaultOutputDevice(speakers);
        music = sim.addProcess(501, QStringLiteral("com.spotify.client"), true);
        tap = std::make_unique<AppVolumeTap>(sim, std::set<AudioObjectID>{music}, speakers, false,
                                             1.0f);
        tap->start();
        block = sim.ioBlock(*tap->ioProcID());
    }
    SimAudioHardware sim;
    AudioObjectID speakers = 0;
    AudioObjectID music = 0;
    std::unique_ptr<AppVolumeTap> tap;
    IOBlock block;
};

// Runs the block over a few layouts, the gain changing every cycle.
void runCycles(const IOBlock& block, AppVolumeTap& tap, TestBuffers& in, TestBuffers& stereo,
               TestBuffers& quad, TestBuffers& split, int cycles) {
    const AudioTimeStamp now{};
    for (int i = 0; i < cycles; ++i) {
        tap.setTargetGain(float(i % 5) / 4.0f);
        block(now, in.list(), stereo.list());
        block(now, in.list(), quad.list());
        block(now, in.list(), split.list());
    }
}

}  // namespace

class TapRealtimeTest : public QObject {
    Q_OBJECT
private slots:
    void gainChangesWhileTheCallbackRuns();
    void callbackAllocatesNothingAndTakesNoLock();
    void callbackMakesNoSystemCall();
};

void TapRealtimeTest::gainChangesWhileTheCallbackRuns() {
    MusicTap f;
    f.sim.startRealtime(256, 48000.0, false);
    const auto waitCycles = [&](std::uint64_t n) {
        const std::uint64_t until = f.sim.realtimeCycles() + n;
        while (f.sim.realtimeCycles() < until) {
            std::this_thread::yield();
        }
    };
    // A 0.5 sine reads RMS 0.354; each step is checked once the ramp has settled, and between
    // steps the gain is hammered while cycles run.
    for (float gain : {1.0f, 0.5f, 0.25f, 0.0f, 0.75f}) {
        for (int i = 0; i < 20000; ++i) {
            f.tap->setTargetGain(float(i % 11) / 10.0f);
        }
        f.tap->setTargetGain(gain);
        waitCycles(3);
        const float level = f.sim.outputLevel(f.music);
        QVERIFY2(std::fabs(level - 0.354f * gain) < 0.02f,
                 qPrintable(QStringLiteral("gain %1 played at RMS %2").arg(gain).arg(level)));
        QVERIFY(std::fabs(f.tap->peak() - 0.5f) < 0.01f);
    }
    f.sim.stopRealtime();
    QVERIFY(f.sim.realtimeCycles() > 10);
    QCOMPARE(f.sim.settledGain(f.tap->aggregateID()), std::optional<float>(0.75f));
}

void TapRealtimeTest::callbackAllocatesNothingAndTakesNoLock() {
    MusicTap f;
    TestBuffers in = TestBuffers::filled({2}, 512, 0.5f);
    TestBuffers stereo = TestBuffers::filled({2}, 512, 0.0f);
    TestBuffers quad = TestBuffers::filled({4}, 512, 0.0f);
    TestBuffers split = TestBuffers::filled({1, 1}, 512, 0.0f);

    // The counters see what they are meant to see.
    {
        Guard guard;
        auto* leak = new std::vector<int>(8);
        delete leak;
        QVERIFY(tlAllocations > 0);
#ifndef LK_TSAN
        std::mutex m;
        m.lock();
        m.unlock();
        QVERIFY(tlLocks > 0);
#endif
    }

    int allocations = -1;
    int locks = -1;
    std::thread audio([&] {
        Guard guard;
        runCycles(f.block, *f.tap, in, stereo, quad, split, 2000);
        allocations = tlAllocations;
        locks = tlLocks;
    });
    audio.join();
    QCOMPARE(allocations, 0);
#ifndef LK_TSAN
    QCOMPARE(locks, 0);
#endif
    QCOMPARE(stereo.samples()[0][0], 0.5f * 0.75f);  // the last cycle's steady end
}

void TapRealtimeTest::callbackMakesNoSystemCall() {
#ifdef LK_TSAN
    QSKIP("ThreadSanitizer's runtime makes system calls of its own in a forked child");
#else
    MusicTap f;
    TestBuffers in = TestBuffers::filled({2}, 512, 0.5f);
    TestBuffers stereo = TestBuffers::filled({2}, 512, 0.0f);
    TestBuffers quad = TestBuffers::filled({4}, 512, 0.0f);
    TestBuffers split = TestBuffers::filled({1, 1}, 512, 0.0f);
    // Resolve every lazily bound function before the child locks itself down.
    runCycles(f.block, *f.tap, in, stereo, quad, split, 1);

    // In strict seccomp mode the kernel kills the process on any system call but read, write
    // and exit.
    const auto runLockedDown = [&](bool misbehave) {
        const pid_t child = fork();
        if (child == 0) {
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_STRICT);
            if (misbehave) {
                syscall(SYS_getpid);
            }
            runCycles(f.block, *f.tap, in, stereo, quad, split, 200);
            syscall(SYS_exit, 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    };
    const int control = runLockedDown(true);
    QVERIFY2(WIFSIGNALED(control) && WTERMSIG(control) == SIGKILL,
             "a system call in the locked-down child must kill it");
    const int status = runLockedDown(false);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
             qPrintable(QStringLiteral("the callback made a system call (status %1)").arg(status)));
#endif
}

QTEST_GUILESS_MAIN(TapRealtimeTest)
#include "tst_taprender_rt.moc"
