// A simulated workspace: a table of running applications and application locations that the
// test edits, methods that emit the workspace's signals, a record of opened URLs, and icons.
// File icons exist only where the test set one; every symbol image exists unless the test
// marks it missing, and the same name always gives the same image (compare cacheKey()).
#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "platform/Workspace.h"

namespace lk {

class SimWorkspace final : public Workspace {
    Q_OBJECT
public:
    using Workspace::Workspace;

    // --- The simulated system ---
    void setRunningApplications(const QList<RunningApp>& apps) { running_ = apps; }
    // Adds the app and emits didLaunchApplication with its bundle id ("" when none).
    void launch(const RunningApp& app);
    // Removes the app with that pid and emits didTerminateApplication.
    void terminate(std::int32_t pid);
    void wake() { emit didWake(); }
    void becomeActive() { emit didBecomeActive(); }
    void quit() { emit willTerminate(); }

    void setApplicationLocation(const QString& bundleID, const QString& path) {
        locations_.insert(bundleID, path);
    }
    void setFileIcon(const QString& path, const QIcon& icon) { fileIcons_.insert(path, icon); }
    void setSymbolMissing(const QString& name) { missingSymbols_.insert(name); }
    // The image symbolImage(name) gives (null for a missing one).
    QIcon symbol(const QString& name) const;

    // --- What was asked ---
    const QList<QUrl>& openedUrls() const { return opened_; }
    const QStringList& openedApplications() const { return openedApplications_; }
    int fileIconLookups() const { return fileIconLookups_; }
    int symbolLookups() const { return symbolLookups_; }

    // --- Workspace ---
    QList<RunningApp> runningApplications() const override { return running_; }
    std::optional<RunningApp> runningApplication(std::int32_t pid) const override;
    std::optional<QString> applicationLocation(const QString& bundleID) const override;
    QIcon fileIcon(const QString& path) const override;
    QIcon symbolImage(const QString& name) const override;
    bool openUrl(const QUrl& url) override;
    bool openApplication(const QString& location) override {
        openedApplications_.append(location);
        return true;
    }

private:
    QList<RunningApp> running_;
    QHash<QString, QString> locations_;
    QHash<QString, QIcon> fileIcons_;
    QSet<QString> missingSymbols_;
    mutable QHash<QString, QIcon> symbols_;
    QList<QUrl> opened_;
    QStringList openedApplications_;
    mutable int fileIconLookups_ = 0;
    mutable int symbolLookups_ = 0;
};

}  // namespace lk
