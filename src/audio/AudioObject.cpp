/*
 * Wraps the platform's property calls, which fill a caller's buffer and return a status, into
 * typed results. Data of variable length takes two calls, one for the size and one for the bytes.
 * Only the identifier list lets a failure out as AudioError; the other reads here answer with an
 * empty or zero value.
 */
#include "audio/AudioObject.h"

#include <cstddef>
#include <cstring>
#include <memory>

namespace lk {

std::optional<QString> AudioObject::readString(std::uint32_t selector) const {
    std::optional<QString> value;
    if (hardware_.getPropertyString(id_, PropertyAddress{selector}, value) != audio::kNoError) {
        return std::nullopt;
    }
    return value;
}

QList<AudioObjectID> AudioObject::readObjectIDs(std::uint32_t selector) const {
    const PropertyAddress address{selector};
    std::uint32_t size = 0;
    if (OSStatus st = hardware_.getPropertyDataSize(id_, address, 0, nullptr, size);
        st != audio::kNoError) {
        throw AudioError(AudioError::sizeOperation(selector), st);
    }
    // Rounds down to whole identifiers: 10 bytes give 2 elements, and ioSize below then offers 8
    // bytes, never more than the list holds. Elements the platform leaves unwritten stay
    // kAudioObjectUnknown.
    QList<AudioObjectID> ids(qsizetype(size / sizeof(AudioObjectID)), kAudioObjectUnknown);
    std::uint32_t ioSize = std::uint32_t(ids.size() * sizeof(AudioObjectID));
    if (OSStatus st = hardware_.getPropertyData(id_, address, 0, nullptr, ioSize, ids.data());
        st != audio::kNoError) {
        throw AudioError(AudioError::readOperation(selector), st);
    }
    // The array keeps size / 4 elements whatever byte count came back.
    return ids;
}

std::uint32_t AudioObject::channelCount(std::uint32_t scope) const {
    const PropertyAddress address{audio::kStreamConfiguration, scope, audio::kElementMain};
    std::uint32_t size = 0;
    if (hardware_.getPropertyDataSize(id_, address, 0, nullptr, size) != audio::kNoError ||
        size == 0) {
        return 0;
    }
    // make_unique zeroes the block, so bytes the platform does not fill count as no channels.
    auto block = std::make_unique<std::byte[]>(size);
    std::uint32_t ioSize = size;
    if (hardware_.getPropertyData(id_, address, 0, nullptr, ioSize, block.get()) !=
        audio::kNoError) {
        return 0;
    }
    // Fields are copied out of the block rather than cast, and a count that claims more
    // buffers than the block holds is cut to what is there.
    constexpr std::size_t head = offsetof(AudioBufferList, buffers);
    // Without this check the unsigned subtraction for `fits` would wrap to a huge number.
    if (size < head) {
        return 0;
    }
    std::uint32_t count = 0;
    std::memcpy(&count, block.get() + offsetof(AudioBufferList, numberBuffers), sizeof count);
    // A block with room for 2 buffers that claims 5 gives fits = 2, and the loop stops after the
    // second.
    const std::size_t fits = (size - head) / sizeof(AudioBuffer);
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < count && i < fits; ++i) {
        std::uint32_t channels = 0;
        std::memcpy(
            &channels,
            block.get() + head + i * sizeof(AudioBuffer) + offsetof(AudioBuffer, numberChannels),
            sizeof channels);
        total += channels;
    }
    return total;
}

// Queries this object's own id, so call it on the one from system().
AudioObjectID AudioObject::defaultOutputDevice() const {
    try {
        return read<AudioObjectID>(audio::kDefaultOutputDevice, kAudioObjectUnknown);
    } catch (const AudioError&) {
        return kAudioObjectUnknown;
    }
}

}  // namespace lk
