// The program: one instance per user; a later launch or a command hands its command line over
// and exits with the reply. The instance makes the store and the scene controller and routes
// every URL to the controller.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/LinuxServices.h"
#include "app/SingleInstance.h"
#include "scenes/HotKeyCenter.h"

int main(int argc, char** argv) {
    const QStringList arguments = lk::CommandLine::arguments(argc, argv);
    if (!lk::CommandLine::isLaunch(arguments)) {
        // --help, --version and the verbs need no display.
        QCoreApplication app(argc, argv);
        return lk::CommandLine::runClient(arguments);
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Larkspindle"));
    QGuiApplication::setDesktopFileName(QStringLiteral("larkspindle"));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    lk::SingleInstance instance(lk::SingleInstance::defaultPath());
    if (const auto status = lk::CommandLine::handOver(instance, arguments)) {
        return *status;
    }

    lk::LinuxServices services;
    lk::HotKeyCenter::shared().setService(&services.platform().hotKeys);
    lk::AppDelegate delegate(services.platform(), lk::HotKeyCenter::shared());
    lk::CommandLine commands(delegate);
    instance.setHandler([&commands](const QStringList& sent) { return commands.run(sent); });
    // A URL that launched the program reaches the controller once both models exist.
    commands.startWith(arguments);
    const int status = QGuiApplication::exec();
    lk::HotKeyCenter::shared().setService(nullptr);
    return status;
}
