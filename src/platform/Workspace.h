// The workspace seam: running applications, application lookup, icons, opening URLs, and
// the launch, termination, wake, became-active and will-terminate signals. Signals are
// emitted on the main thread.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>

namespace lk {

enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApp {
    std::int32_t pid = 0;
    std::optional<QString> bundleID;
    std::optional<QString> bundleLocation;  // file-system path of its bundle
    ActivationPolicy policy = ActivationPolicy::regular;
    bool operator==(const RunningApp&) const = default;
};

class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Workspace() override = default;

    virtual QList<RunningApp> runningApplications() const = 0;
    virtual std::optional<RunningApp> runningApplication(std::int32_t pid) const = 0;
    virtual std::optional<QString> applicationLocation(const QString& bundleID) const = 0;
    // Null icons when there is none.
    virtual QIcon fileIcon(const QString& path) const = 0;
    virtual QIcon symbolImage(const QString& name) const = 0;
    // Fire and forget; false when nothing could take the URL.
    virtual bool openUrl(const QUrl& url) = 0;
    // Starts the application whose bundle or entry is at `location`. Fire and forget; false
    // when it cannot be started.
    virtual bool openApplication(const QString& location) = 0;

signals:
    // The bundle identifier of the launched application; empty when it has none.
    void didLaunchApplication(const QString& bundleID);
    void didTerminateApplication();
    void didWake();
    void didBecomeActive();
    void willTerminate();
};

}  // namespace lk
