/*
 * Answers process queries from an in-memory table: each query finds the pid's entry, the two text
 * queries pass its bytes to one shared copy routine, and 0 stands for no answer.
 */
#include "platform/sim/SimProcessInfo.h"

#include <algorithm>
#include <cstring>

namespace lk {

int SimProcessInfo::copy(const QByteArray& bytes, char* buffer, std::uint32_t size) {
    if (bytes.isEmpty() || !buffer || size == 0) {
        return 0;
    }
    const auto n = std::min<std::uint32_t>(std::uint32_t(bytes.size()), size);
    std::memcpy(buffer, bytes.constData(), n);
    // The returned count leaves out the NUL: "abc" gives 3 with a terminator in 8 bytes, but 3
    // without one in 3 bytes.
    if (n < size) {
        buffer[n] = '\0';
    }
    return int(n);
}

int SimProcessInfo::procName(std::int32_t pid, char* buffer, std::uint32_t size) {
    auto it = entries_.find(pid);
    return it == entries_.end() ? 0 : copy(it->second.name, buffer, size);
}

int SimProcessInfo::procPidPath(std::int32_t pid, char* buffer, std::uint32_t size) {
    auto it = entries_.find(pid);
    return it == entries_.end() ? 0 : copy(it->second.path, buffer, size);
}

std::int32_t SimProcessInfo::responsiblePid(std::int32_t pid) {
    auto it = entries_.find(pid);
    return it == entries_.end() || it->second.responsible < 1 ? 0 : it->second.responsible;
}

}  // namespace lk
