#include "audio/ProcessLookup.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>

namespace lk {

std::optional<QString> ProcessLookup::name(ProcessInfo& process, std::int32_t pid) {
    std::array<char, 256> buffer{};
    if (process.procName(pid, buffer.data(), std::uint32_t(buffer.size())) <= 0) {
        return std::nullopt;
    }
    return text(buffer);
}

QString ProcessLookup::text(std::span<const char> buffer) {
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    // A leading byte-order mark is text like any other here.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(buffer.data(), end - buffer.begin()));
}

}  // namespace lk
