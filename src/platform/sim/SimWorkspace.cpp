/*
 * Plays the desktop from in-memory tables: edits change a table and then emit the matching signal,
 * while queries read the tables and count or record what was asked.
 */
#include "platform/sim/SimWorkspace.h"

#include <QPixmap>

namespace lk {

void SimWorkspace::launch(const RunningApp& app) {
    running_.append(app);
    // Emitted after the append, so a directly connected slot that asks for the running
    // applications already finds the new one.
    emit didLaunchApplication(app.bundleID.value_or(QString()));
}

void SimWorkspace::terminate(std::int32_t pid) {
    running_.removeIf([pid](const RunningApp& app) { return app.pid == pid; });
    emit didTerminateApplication();
}

std::optional<RunningApp> SimWorkspace::runningApplication(std::int32_t pid) const {
    for (const RunningApp& app : running_) {
        if (app.pid == pid) {
            return app;
        }
    }
    return std::nullopt;
}

std::optional<QString> SimWorkspace::applicationLocation(const QString& bundleID) const {
    if (auto it = locations_.find(bundleID); it != locations_.end()) {
        return *it;
    }
    return std::nullopt;
}

QIcon SimWorkspace::fileIcon(const QString& path) const {
    ++fileIconLookups_;
    return fileIcons_.value(path);
}

QIcon SimWorkspace::symbol(const QString& name) const {
    // Tested ahead of the cache, so a name marked missing after its image was made still turns
    // null.
    if (missingSymbols_.contains(name)) {
        return {};
    }
    auto it = symbols_.find(name);
    if (it == symbols_.end()) {
        // A distinct one-pixel image per name; needs a QGuiApplication like any pixmap.
        QPixmap pixmap(1, 1);
        pixmap.fill(QColor::fromRgb(uint(qHash(name)) | 0xff000000u));
        // Kept because a second QIcon built for the same name would have another cacheKey().
        it = symbols_.insert(name, QIcon(pixmap));
    }
    return *it;
}

QIcon SimWorkspace::symbolImage(const QString& name) const {
    ++symbolLookups_;
    return symbol(name);
}

bool SimWorkspace::openUrl(const QUrl& url) {
    opened_.append(url);
    return true;
}

}  // namespace lk
