// A folder shaped like /proc for the processes a test describes: the exe link, a stat line,
// the name, the command line and environment, the cgroup text and, for sandboxed ones, the
// sandbox's .flatpak-info.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "TestFile.h"

struct FakeProcess {
    int pid;
    int ppid;
    QString exe;
    QString cgroup;
    QString flatpakInfo;
    QByteArray comm = QByteArrayLiteral("Web (Content)");
    QStringList arguments = {};
    QStringList environment = {};
    int startTime = 0;  // clock ticks after boot
};

class FakeProcRoot {
public:
    QString path() const { return dir_.path(); }

    void add(const FakeProcess& p) {
        const QString dir = path() + u'/' + QString::number(p.pid);
        QVERIFY(QDir().mkpath(dir + QStringLiteral("/root")));
        QVERIFY(QFile::link(p.exe, dir + QStringLiteral("/exe")));
        // A name with a space and parentheses, as the kernel allows.
        writeFile(
            dir + QStringLiteral("/stat"),
            QStringLiteral("%1 (Web (Content)) S %2 1 1 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 %3")
                .arg(p.pid)
                .arg(p.ppid)
                .arg(p.startTime)
                .toUtf8());
        writeFile(dir + QStringLiteral("/comm"), p.comm + '\n');
        writeFile(dir + QStringLiteral("/cgroup"), p.cgroup.toUtf8());
        QByteArray cmdline;
        for (const QString& arg : p.arguments.isEmpty() ? QStringList{p.exe} : p.arguments) {
            cmdline += arg.toUtf8() + '\0';
        }
        writeFile(dir + QStringLiteral("/cmdline"), cmdline);
        QByteArray environ;
        for (const QString& variable : p.environment) {
            environ += variable.toUtf8() + '\0';
        }
        writeFile(dir + QStringLiteral("/environ"), environ);
        if (!p.flatpakInfo.isEmpty()) {
            writeFile(dir + QStringLiteral("/root/.flatpak-info"), p.flatpakInfo.toUtf8());
        }
    }

    // The process has ended; its pid may be given to another. Its folder is kept aside, as the
    // kernel never gives the next process's entry the inode number of the last one at once.
    void remove(int pid) {
        const QString name = QString::number(pid);
        QVERIFY(QDir().rename(path() + u'/' + name,
                              ended_.path() + u'/' + name + u'.' + QString::number(++endedCount_)));
    }

    static QString userUnit(const QString& unit) {
        return QStringLiteral("0::/user.slice/user-1000.slice/user@1000.service/app.slice/") +
               unit + u'\n';
    }

private:
    QTemporaryDir dir_;
    QTemporaryDir ended_;
    int endedCount_ = 0;
};
