// The desktop's own URL opener (xdg-open) starts the installed program for larkspindle://
// URLs, and that launch hands its URL to the running instance, which is this test.
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "app/SingleInstance.h"

using namespace lk;

class TestAppUrls : public QObject {
    Q_OBJECT

private slots:
    void xdgOpenHandsUrlsToTheRunningInstanceInOrder() {
        if (QStandardPaths::findExecutable("xdg-open").isEmpty()) {
            QSKIP("xdg-open is not installed (package xdg-utils)");
        }
        SingleInstance running(SingleInstance::defaultPath());
        QCOMPARE(running.listen(), SingleInstance::Role::instance);
        QList<QStringList> launched;
        running.setHandler([&launched](const QStringList& arguments) {
            launched << arguments;
            return SingleInstance::Reply{};
        });
        const QStringList urls{"larkspindle://scene/focus/on?key=0123",
                               "larkspindle://scene/In%20a%20call/off?key=0123"};
        for (const QString& url : urls) {
            QProcess open;
            open.start("xdg-open", {url});
            // The launch waits for this instance's reply: keep serving meanwhile.
            QTRY_COMPARE_WITH_TIMEOUT(open.state(), QProcess::NotRunning, 20000);
            QCOMPARE(open.exitCode(), 0);
            // xdg-open may return before the program has handed over.
            QTRY_COMPARE_WITH_TIMEOUT(launched.size(), urls.indexOf(url) + 1, 20000);
        }
        QCOMPARE(launched[0], QStringList{urls[0]});
        QCOMPARE(launched[1], QStringList{urls[1]});
    }
};

QTEST_GUILESS_MAIN(TestAppUrls)
#include "tst_e2e_app_urls.moc"
