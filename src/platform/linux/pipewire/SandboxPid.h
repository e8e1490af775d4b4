// The host pid of a client that reports the pid it has inside a pid namespace of its own (a
// flatpak or bwrap sandbox). PipeWire's own clients are told apart by the pid the server saw
// connect; a pulse client's connection is pipewire-pulse's, so there the processes are read.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace lk {

class SandboxPid {
public:
    // Absent when `reported` is a host process running `binary` (nothing to translate), or
    // when not exactly one process in another namespace runs `binary` as `reported`.
    static std::optional<std::int32_t> hostPid(const QString& procRoot, std::int32_t reported,
                                               const QString& binary);
};

}  // namespace lk
