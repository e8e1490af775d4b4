// Reads the properties of one audio object (the system object, a process object, a device)
// at the global scope and main element unless a scope is given. Holds no state: every call
// asks the platform afresh.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "audio/AudioError.h"
#include "platform/AudioHardware.h"

namespace lk {

class AudioObject {
public:
    AudioObject(AudioHardware& hardware, AudioObjectID id) : hardware_(hardware), id_(id) {}

    static AudioObject system(AudioHardware& hardware) {
        return AudioObject(hardware, kAudioObjectSystemObject);
    }

    AudioObjectID id() const { return id_; }

    // A fixed-size value of the type and size of `initial`; the buffer starts as `initial`.
    // Throws AudioError("read <selector>") on a non-zero status.
    template <typename T>
    T read(std::uint32_t selector, T initial) const {
        static_assert(std::is_trivially_copyable_v<T>);
        T value = initial;
        std::uint32_t size = sizeof(T);
        if (OSStatus st =
                hardware_.getPropertyData(id_, PropertyAddress{selector}, 0, nullptr, size, &value);
            st != audio::kNoError) {
            throw AudioError(AudioError::readOperation(selector), st);
        }
        return value;
    }

    // Absent when the read fails or no string comes back. Never throws.
    std::optional<QString> readString(std::uint32_t selector) const;

    // An array of size / 4 identifiers. Throws AudioError("size …") or ("read …").
    QList<AudioObjectID> readObjectIDs(std::uint32_t selector) const;

    // Total channels of the stream configuration in `scope`; 0 on any failure. Never throws.
    std::uint32_t channelCount(std::uint32_t scope) const;

    // The default output device, read on the system object; 0 when it cannot be read.
    AudioObjectID defaultOutputDevice() const;

private:
    AudioHardware& hardware_;
    AudioObjectID id_;
};

}  // namespace lk
