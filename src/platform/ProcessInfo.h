// The process-information seam: short names, executable paths, the process responsible for
// another one (the application that launched a helper) and our own pid.
#pragma once

#include <cstdint>

namespace lk {

class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;
    // Writes a NUL-terminated name into `buffer`; returns its length, or 0 or less on failure.
    virtual int procName(std::int32_t pid, char* buffer, std::uint32_t size) = 0;
    // Writes a NUL-terminated executable path; returns the byte count, 0 or less on failure.
    virtual int procPidPath(std::int32_t pid, char* buffer, std::uint32_t size) = 0;
    // The responsible process, or a value below 1 when there is none.
    virtual std::int32_t responsiblePid(std::int32_t pid) = 0;
    virtual std::int32_t getpid() = 0;
};

}  // namespace lk
