// The workspace on a Linux desktop: the running applications are the processes an installed
// entry accounts for (by app scope, flatpak id or the entry's program); launches and exits come
// from comparing one scan with the last, on a slow timer; wake from logind, became-active from
// the application state; icons from the icon theme; URLs through xdg-open.
#pragma once

#include <QDBusConnection>
#include <QTimer>
#include <map>
#include <set>

#include "platform/Workspace.h"
#include "platform/linux/desktop/AppResolver.h"
#include "platform/linux/desktop/AppRules.h"
#include "platform/linux/desktop/LinuxAppCatalog.h"
#include "platform/linux/desktop/LinuxProcessInfo.h"
#include "platform/linux/desktop/LooseProgram.h"

namespace lk {

class LinuxWorkspace : public Workspace {
    Q_OBJECT
public:
    struct Options {
        // Time between scans; 0 scans only when rescan() is called.
        int scanIntervalMs = 2000;
        // The bus logind speaks on; a disconnected one means no wake signal.
        std::optional<QDBusConnection> sleepBus;
        // The program that opens addresses.
        QString opener = QStringLiteral("xdg-open");
        // Where entries' programs and launcher scripts are read ("" is the real root; a test
        // hands a folder holding a distribution's files). Paths keep their real form.
        QString fileRoot;
        // Where a program named without a folder is looked for; $PATH when empty.
        QStringList searchPath;
        // Names of the system's sound makers (shells, notifiers, speech): never a program row.
        LooseProgram::SystemSoundTest isSystemSound;
    };

    // Tells `process` which processes are running applications, for as long as it lives.
    LinuxWorkspace(const LinuxAppCatalog& catalog, LinuxProcessInfo& process, Options options,
                   QObject* parent = nullptr);

    ~LinuxWorkspace() override;

    QList<RunningApp> runningApplications() const override;
    std::optional<RunningApp> runningApplication(std::int32_t pid) const override;
    std::optional<QString> applicationLocation(const QString& bundleID) const override;
    QIcon fileIcon(const QString& path) const override;
    QIcon symbolImage(const QString& name) const override;
    bool openUrl(const QUrl& url) override;
    // Runs the entry's Exec line (field codes dropped) as an argument vector.
    bool openApplication(const QString& location) override;

    // The canonical id of the running application a process is, or the one its responsible
    // process is: the bundle identifier a process has on this desktop when its audio client
    // names none (a native app's main process, which no other rule can key). A process that
    // plays sound from a program without an entry makes that program a running application
    // from then on (a launch is signalled), unless it is part of the system.
    std::optional<QString> applicationOf(std::int32_t pid);
    // For a process newer than the last scan (an app that just began to play): scans at once,
    // so applicationOf knows it now rather than at the next timed scan, and announces what
    // changed from the event loop, never inside the caller. False when the pid is not new.
    bool scanIfNew(std::int32_t pid);

    // The same answers as applicationOf, from any thread but a real-time one, without the
    // workspace's side effects (no launch is signalled, nothing is remembered): for a process
    // the desktop has not scanned yet. Lives as long as its last holder.
    std::shared_ptr<const AppResolver> resolver() const { return resolver_; }

    // Whether openUrl hands this address on: web pages and our own scheme only.
    static bool isOpenable(const QUrl& url);

public slots:
    // Scans the processes once and signals what launched and what exited since the last scan.
    void rescan();

private slots:
    void prepareForSleep(bool start);

private:
    // Every process, or only `chainOf` and its ancestors.
    std::map<std::int32_t, RunningApp> scan(std::optional<std::int32_t> chainOf = {});
    // The rules for the catalog as it is now.
    const AppRules& rules();
    // Hands the resolver what the desktop knows now.
    void publish();
    // The program without an entry that `pid` runs, taken in as a running application.
    std::optional<RunningApp> adopt(std::int32_t pid);
    QIcon iconNamed(const QString& name) const;

    const LinuxAppCatalog& catalog_;
    LinuxProcessInfo& process_;
    Options options_;
    QTimer timer_;
    std::map<std::int32_t, RunningApp> running_;
    std::map<std::int32_t, RunningApp> early_;       // scanIfNew's result until rescan announces it
    std::set<std::int32_t> scanned_;                 // every pid the last scan saw
    std::map<std::int32_t, AppRules::Facts> known_;  // every process the last scan read
    bool rescanQueued_ = false;
    // Programs without an entry that played sound, with the executable each was adopted with.
    std::map<std::int32_t, std::pair<RunningApp, QString>> adopted_;
    // Processes already found to be the system's, with their executable, so they are not
    // asked again at every refresh.
    std::map<std::int32_t, QString> systemProcesses_;
    std::shared_ptr<const AppRules> rules_;
    std::shared_ptr<AppResolver> resolver_;
    bool active_ = false;
};

}  // namespace lk
