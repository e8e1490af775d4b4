// A program that plays sound without a desktop entry: an AppImage in Downloads, a player typed
// into a terminal, a script run by an interpreter. It gets a row of its own, named after the
// program (the AppImage's name, the script's or the executable's) and keyed by that name, so
// the key is the same at every launch. Which processes are such programs and which belong to
// the system is the one table in isApplication.
#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace lk {

struct LooseProgram {
    QString id;        // the row's key: the name, or the canonical id of an app of that name
    QString name;      // what the row shows
    QString location;  // the AppImage, script or executable it was started from
    bool operator==(const LooseProgram&) const = default;

    // What a process says of itself, for the table.
    struct Facts {
        QString executable;      // /proc/PID/exe
        QString name;            // the whole short name
        QString cgroup;          // the systemd cgroup path ("/system.slice/…")
        QString appImage;        // $APPIMAGE, set by an AppImage's runtime
        QString scriptArgument;  // an interpreter's absolute script path
    };
    // Whether a process is a group of system sounds by its names (the store's table).
    using SystemSoundTest = std::function<bool(const QString& name)>;

    // The program a process without an entry is, or absent when it is part of the system.
    static std::optional<LooseProgram> of(const Facts& facts, const SystemSoundTest& systemSound);
    // The program started from `location`, as of() names it; absent for no executable file.
    static std::optional<LooseProgram> at(const QString& location);
};

}  // namespace lk
