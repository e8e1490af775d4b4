// Runs this test binary again as a child (a later launch of the program, a command from a
// terminal) while the test's own event loop keeps running, so an instance in the test process
// can answer the child it is waiting on.
#pragma once

#include <grp.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace lk::test {

struct ChildRun {
    int status = -1;  // -1: did not end normally in time
    QString out;
    QString err;
};

inline ChildRun runChild(const QStringList& arguments, std::optional<uid_t> asUser = {}) {
    QProcess process;
    if (asUser) {
        process.setChildProcessModifier([uid = *asUser] {
            setgroups(0, nullptr);
            if (setgid(uid) != 0 || setuid(uid) != 0) {
                _exit(3);
            }
        });
    }
    process.start(QCoreApplication::applicationFilePath(), arguments);
    QDeadlineTimer deadline(20000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(5);
    }
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace lk::test
