#include "MainThreadCalls.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lk {

MainThreadCalls::MainThreadCalls(std::function<void(std::uint32_t)> run)
    : run_(std::move(run)), fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) {
        qWarning("eventfd: %s; waking the main thread through its event queue", strerror(errno));
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_, [this] { drain(); });
}

MainThreadCalls::~MainThreadCalls() {
    notifier_.reset();
    if (fd_ >= 0) {
        close(fd_);
    }
}

void MainThreadCalls::post(std::uint32_t calls) {
    // The first bit of a batch wakes the main thread; later ones ride on that wake.
    if (pending_.fetch_or(calls, std::memory_order_acq_rel) != 0) {
        return;
    }
    if (fd_ >= 0) {
        eventfd_write(fd_, 1);
    } else {
        QMetaObject::invokeMethod(
            &context_, [this] { drain(); }, Qt::QueuedConnection);
    }
}

void MainThreadCalls::drain() {
    // Read before the bits are taken: a post after the exchange then leaves a wake of its own.
    if (fd_ >= 0) {
        eventfd_t count = 0;
        eventfd_read(fd_, &count);
    }
    if (const std::uint32_t calls = pending_.exchange(0, std::memory_order_acq_rel)) {
        run_(calls);
    }
}

}  // namespace lk
