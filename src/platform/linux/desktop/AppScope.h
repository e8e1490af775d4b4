// The systemd unit a desktop launcher put an application in: `app[-LAUNCHER]-ID-RANDOM.scope`,
// `app[-LAUNCHER]-ID[@RANDOM].service` or snap's `snap.NAME.APP-RANDOM.scope`, read from a
// process's cgroup file.
#pragma once

#include <QString>
#include <optional>

namespace lk {

struct AppScope {
    QString unitPath;  // the cgroup path up to and including the unit; equal for one instance
    QString appId;     // the application id the unit names (a desktop id without ".desktop")
    std::optional<QString> launcher;  // "gnome", "flatpak", "kde", …; "snap" for snap units
    bool operator==(const AppScope&) const = default;

    // The app unit of a /proc/PID/cgroup text; absent when the process runs in none.
    static std::optional<AppScope> fromCgroup(const QString& cgroupText);
    // The path in the hierarchy systemd manages ("/user.slice/…"), of a /proc/PID/cgroup text.
    static QString systemdPath(const QString& cgroupText);
    // One unit name ("app-gnome-firefox-1234.scope"); absent when it names no application.
    static std::optional<AppScope> fromUnitName(const QString& unit);
};

}  // namespace lk
