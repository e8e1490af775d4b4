#include "audio/ProcessLookup.h"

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
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    const auto n = std::size_t(std::find(buffer.begin(), buffer.end(), '\0') - buffer.begin());
    QString result;
    result.reserve(qsizetype(n));
    // Each maximal prefix of a valid sequence that does not complete is one invalid sequence
    // (the bytes a truncated name ends in give one U+FFFD, not one per byte); Qt's decoder
    // replaces byte by byte.
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            result += QChar(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
        } else {
            result += QChar::ReplacementCharacter;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (; j < i + length && j < n; ++j) {
            const unsigned char c = bytes[j];
            if (c < (j == i + 1 ? low : 0x80) || c > (j == i + 1 ? high : 0xBF)) {
                break;
            }
            code = (code << 6) | (c & 0x3F);
        }
        if (j < i + length) {
            result += QChar::ReplacementCharacter;
        } else if (QChar::requiresSurrogates(code)) {
            result += QChar(QChar::highSurrogate(code));
            result += QChar(QChar::lowSurrogate(code));
        } else {
            result += QChar(char16_t(code));
        }
        i = j;
    }
    return result;
}

}  // namespace lk
