// The program: one instance per user; a later launch or a command hands its command line over
// and exits with the reply. The instance makes the store and the scene controller, routes every
// URL to the controller, and shows the tray icon and the popover.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QSystemTrayIcon>
#include <cstdio>

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/LinuxServices.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/ViewStyle.h"
#include "app/Windows.h"
#include "platform/BundleInfo.h"
#include "platform/linux/x11/X11KeyTable.h"
#include "scenes/HotKeyCenter.h"
#include "store/AudioStore.h"

int main(int argc, char** argv) {
    const QStringList arguments = lk::CommandLine::arguments(argc, argv);
    if (!lk::CommandLine::isLaunch(arguments)) {
        // --help, --version and the verbs need no display.
        QCoreApplication app(argc, argv);
        return lk::CommandLine::runClient(arguments);
    }
    if (const auto problem =
            lk::DisplayCheck::problem(QProcessEnvironment::systemEnvironment(), arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Larkspindle"));
    QApplication::setDesktopFileName(QStringLiteral("larkspindle"));
    QApplication::setQuitOnLastWindowClosed(false);
    lk::chooseViewStyle();

    lk::SingleInstance instance(lk::SingleInstance::defaultPath());
    if (const auto status = lk::CommandLine::handOver(instance, arguments)) {
        return *status;
    }

    lk::LinuxServices services;
    lk::HotKeyCenter::shared().setService(&services.platform().hotKeys);
    // Qt's native virtual key is the X keysym, on X11 and Wayland alike.
    lk::HotKeyCenter::shared().setKeyTranslator(&lk::X11KeyTable::macKeyCode);
    lk::AppDelegate delegate(services.platform(), lk::HotKeyCenter::shared());
    // Where "Open Settings…" leads while audio access is refused.
    delegate.audio().permission()->setSettingsAddress(
        services.info().string(lk::BundleInfo::audioAccessHelpKey));
    lk::Windows windows(delegate.audio(), delegate.scenes(), services.platform(), services.info(),
                        QSystemTrayIcon::isSystemTrayAvailable());
    QObject::connect(&delegate, &lk::AppDelegate::reopenRequested, &windows,
                     &lk::Windows::showPopover);
    QObject::connect(&windows, &lk::Windows::quitRequested, &app, &QApplication::quit);
    lk::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &lk::QuitSignals::quitRequested, &app, &QApplication::quit);
    windows.start();
    lk::CommandLine commands(delegate);
    instance.setHandler([&commands](const QStringList& sent) { return commands.run(sent); });
    // A URL that launched the program reaches the controller once both models exist.
    commands.startWith(arguments);
    const int status = QApplication::exec();
    lk::HotKeyCenter::shared().setService(nullptr);
    return status;
}
