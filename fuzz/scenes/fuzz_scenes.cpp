// The stored-scenes decoder on arbitrary bytes: it must never crash, and whatever it accepts
// must survive an encode and decode unchanged.
#include <cstdint>
#include <cstdlib>

#include "scenes/SceneCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto scenes = lk::SceneCoding::decode(bytes);
    if (!scenes) {
        return 0;
    }
    const auto encoded = lk::SceneCoding::encode(*scenes);
    if (!encoded || lk::SceneCoding::decode(*encoded) != scenes) {
        std::abort();
    }
    return 0;
}
