// The program: one instance per user; a later launch hands its URLs over and exits. The
// instance makes the store and the scene controller and routes every URL to the controller.
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include "app/AppDelegate.h"
#include "app/LinuxServices.h"
#include "app/SingleInstance.h"
#include "platform/linux/x11/X11KeyTable.h"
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
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Larkspindle"));
    QGuiApplication::setDesktopFileName(QStringLiteral("larkspindle"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const QStringList urls = urlArguments(QGuiApplication::arguments());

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
    // Qt's native virtual key is the X keysym, on X11 and Wayland alike.
    lk::HotKeyCenter::shared().setKeyTranslator(&lk::X11KeyTable::macKeyCode);
    lk::AppDelegate delegate(services.platform(), lk::HotKeyCenter::shared());
    QObject::connect(&instance, &lk::SingleInstance::launched, &delegate,
                     &lk::AppDelegate::relaunched);
    // A URL that launched the program reaches the controller once both models exist.
    delegate.open(urls);
    const int status = QGuiApplication::exec();
    lk::HotKeyCenter::shared().setService(nullptr);
    return status;
}
