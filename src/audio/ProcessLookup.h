// Names a process from its pid, and turns the platform's fixed C-string buffers into text.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/ProcessInfo.h"

namespace lk {

class ProcessLookup {
public:
    // The short name of a running process, or absent.
    static std::optional<QString> name(ProcessInfo& process, std::int32_t pid);
    // The bytes before the first NUL (all of them if there is none) as UTF-8, each invalid
    // sequence replaced by U+FFFD.
    static QString text(std::span<const char> buffer);
};

}  // namespace lk
