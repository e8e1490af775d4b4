// A table of simulated processes: names, executable paths and responsible processes by pid,
// and our own pid. Names and paths are raw bytes, so tests can hand back what a real system
// might (no NUL, invalid UTF-8).
#pragma once

#include <QByteArray>
#include <cstdint>
#include <map>

#include "platform/ProcessInfo.h"

namespace lk {

class SimProcessInfo final : public ProcessInfo {
public:
    explicit SimProcessInfo(std::int32_t ownPid = 4242) : ownPid_(ownPid) {}

    void setName(std::int32_t pid, const QByteArray& name) { entries_[pid].name = name; }
    void setPath(std::int32_t pid, const QByteArray& path) { entries_[pid].path = path; }
    // A value below 1 clears it.
    void setResponsible(std::int32_t pid, std::int32_t responsible) {
        entries_[pid].responsible = responsible;
    }
    void remove(std::int32_t pid) { entries_.erase(pid); }

    // Copies as many bytes as fit, then a NUL if there is room; 0 for an unknown pid or
    // an empty entry.
    int procName(std::int32_t pid, char* buffer, std::uint32_t size) override;
    int procPidPath(std::int32_t pid, char* buffer, std::uint32_t size) override;
    std::int32_t responsiblePid(std::int32_t pid) override;
    std::int32_t getpid() override { return ownPid_; }

private:
    struct Entry {
        QByteArray name;
        QByteArray path;
        std::int32_t responsible = 0;
    };
    static int copy(const QByteArray& bytes, char* buffer, std::uint32_t size);

    const std::int32_t ownPid_;
    std::map<std::int32_t, Entry> entries_;
};

}  // namespace lk
