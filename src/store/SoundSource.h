// One row of the popover: an installed application or a named group of system sounds.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace lk {

struct SoundSource {
    QString id;  // the source key
    QString name;
    std::optional<QUrl> url;  // the application bundle; absent for system rows
    bool isPlaying = false;
    bool isRunning = false;
    bool isMuted = false;  // effective, scene included
    double volume = 1.0;   // effective, scene included
    bool operator==(const SoundSource&) const = default;
};

}  // namespace lk
