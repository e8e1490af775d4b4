// The folder an application's files live in on their own, the Linux counterpart of a bundle:
// /opt/NAME, a folder under /usr/lib, /usr/libexec or /usr/share, a flatpak or snap app folder,
// a mounted AppImage. Shared folders such as /usr/bin never are one, so one tool there never
// claims the others.
#pragma once

#include <QString>
#include <optional>

namespace lk {

class BundleFolder {
public:
    // The bundle folder holding the executable at the absolute `path`; absent for shared folders.
    static std::optional<QString> of(const QString& path);
};

}  // namespace lk
