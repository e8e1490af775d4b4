// The program: one instance per user; a later launch hands its URLs over and exits. The
// instance makes the store and the scene controller, routes every URL to the controller, and
// shows the tray icon and the popover.
#include <QApplication>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QThread>
#include <cstdio>

#include "app/AppDelegate.h"
#include "app/DisplayCheck.h"
#include "app/LinuxServices.h"
#include "app/SingleInstance.h"
#include "app/Windows.h"
#include "scenes/HotKeyCenter.h"

namespace {

// Scene URLs come as arguments (the desktop entry's %u); nothing else is read from them.
QStringList urlArguments(const QStringList& arguments) {
    QStringList urls;
    for (const QString& argument : arguments.mid(1)) {
        if (argument.contains(u':') && !argument.startsWith(u'-')) {
            urls << argument;
        }
    }
    return urls;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i) {
        rawArguments << QString::fromLocal8Bit(argv[i]);
    }
    if (const auto problem =
            lk::DisplayCheck::problem(QProcessEnvironment::systemEnvironment(), rawArguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspindle"));
    QApplication::setDesktopFileName(QStringLiteral("larkspindle"));
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList urls = urlArguments(QApplication::arguments());

    lk::SingleInstance instance(lk::SingleInstance::defaultPath());
    // Two launches at once: the loser waits for the winner to listen, then hands over.
    using Role = lk::SingleInstance::Role;
    for (int attempt = 0;; ++attempt) {
        const Role role = instance.listen();
        if (role != Role::anotherInstance) {
            // Without a private folder the program still runs; later launches run on their own.
            break;
        }
        if (instance.handOff(urls)) {
            return 0;
        }
        if (attempt == 30) {
            return 1;
        }
        QThread::msleep(100);
    }

    lk::LinuxServices services;
    lk::HotKeyCenter::shared().setService(&services.platform().hotKeys);
    lk::AppDelegate delegate(services.platform(), lk::HotKeyCenter::shared());
    QObject::connect(&instance, &lk::SingleInstance::launched, &delegate,
                     &lk::AppDelegate::relaunched);
    lk::Windows windows(delegate.audio(), delegate.scenes(), services.platform(), services.info(),
                        QSystemTrayIcon::isSystemTrayAvailable());
    QObject::connect(&delegate, &lk::AppDelegate::reopenRequested, &windows,
                     &lk::Windows::showPopover);
    QObject::connect(&windows, &lk::Windows::quitRequested, &app, &QApplication::quit);
    windows.start();
    // A URL that launched the program reaches the controller once both models exist.
    delegate.open(urls);
    const int status = QApplication::exec();
    lk::HotKeyCenter::shared().setService(nullptr);
    return status;
}
