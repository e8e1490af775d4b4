/*
 * Turns termination signals into a Qt signal by way of a socket pair: the handler writes the
 * signal's number at one end, and a notifier on the other end wakes the event loop, which emits
 * quitRequested outside the handler.
 */
#include "app/QuitSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "base/Log.h"

namespace lk {

namespace {

// The pair's write end is all the handler touches; one program has one instance of us.
int pipeEnds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    // A first end other than -1 means another object already holds the pair. Non-blocking ends
    // keep the handler from stalling on a full buffer and let readSignal() stop once it is empty.
    if (pipeEnds[0] != -1 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        qCWarning(lkApp) << "cannot watch for termination signals; a signal ends the program "
                            "without restoring the apps' routing";
        return;
    }
    struct sigaction action = {};
    action.sa_handler = &QuitSignals::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    // A signal that came just before this is not lost: its byte waits in the socket.
    notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::readSignal);
}

QuitSignals::~QuitSignals() {
    // Without a notifier this object installed nothing, and the pair may be another's.
    if (!notifier_) {
        return;
    }
    // Default actions return before the ends close, so the handler cannot write to a closed
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    notifier_.reset();
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

// Async-signal-safe: one write, errno kept.
void QuitSignals::onSignal(int signal) {
    const int saved = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}

void QuitSignals::readSignal() {
    char byte = 0;
    // Empties the socket, one emit per byte: SIGTERM arrives as 15.
    while (::read(pipeEnds[1], &byte, 1) == 1) {
        emit quitRequested(int(byte));
    }
}

}  // namespace lk
