/*
 * Builds value snapshots of the audio processes by reading a list of object IDs from the hardware
 * layer, then each object's properties one by one. A process may vanish between those reads, so an
 * unreadable pid drops only that entry and an unreadable flag only reads as false. Nothing is kept
 * between calls: a caller learns of a change by taking a new snapshot and comparing it with the
 * last.
 */
#include "audio/AudioProcess.h"

#include "audio/AudioError.h"
#include "audio/AudioObject.h"

namespace lk {

namespace {

// A flag that cannot be read counts as false.
bool readFlag(const AudioObject& object, std::uint32_t selector) {
    try {
        return object.read<std::uint32_t>(selector, 0) != 0;
    } catch (const AudioError&) {
        return false;
    }
}

}  // namespace

QList<AudioProcess> AudioProcess::all(AudioHardware& hardware, ProcessInfo& process) {
    QList<AudioObjectID> ids;
    try {
        ids = AudioObject::system(hardware).readObjectIDs(audio::kProcessObjectList);
    } catch (const AudioError&) {
        return {};
    }
    const std::int32_t own = process.getpid();
    QList<AudioProcess> result;
    result.reserve(ids.size());
    for (AudioObjectID id : ids) {
        const AudioObject object(hardware, id);
        std::int32_t pid = -1;
        try {
            pid = object.read<std::int32_t>(audio::kProcessPID, -1);
        } catch (const AudioError&) {
            continue;
        }
        // A pid of 0 or below, including the -1 fallback, stops here, which keeps the pid positive
        // in every listed entry.
        if (pid <= 0 || pid == own) {
            continue;
        }
        std::optional<QString> bundleID = object.readString(audio::kProcessBundleID);
        if (bundleID && bundleID->isEmpty()) {
            bundleID.reset();
        }
        const bool playing = readFlag(object, audio::kProcessIsRunningOutput);
        const bool input = readFlag(object, audio::kProcessIsRunningInput);
        result.append(AudioProcess{id, pid, std::move(bundleID), playing, input});
    }
    return result;
}

std::optional<AudioObjectID> AudioProcess::ownObjectID(AudioHardware& hardware,
                                                       ProcessInfo& process) {
    const std::int32_t pid = process.getpid();
    AudioObjectID id = kAudioObjectUnknown;
    std::uint32_t size = sizeof id;
    const OSStatus st = hardware.getPropertyData(
        kAudioObjectSystemObject, PropertyAddress{audio::kTranslatePIDToProcessObject}, sizeof pid,
        &pid, size, &id);
    // A call can succeed and still answer with the unknown object, so the status alone does not
    // prove a match.
    if (st != audio::kNoError || id == kAudioObjectUnknown) {
        return std::nullopt;
    }
    return id;
}

size_t qHash(const AudioProcess& p, size_t seed) noexcept {
    // The has_value term tells an absent bundle ID from an empty one, which equality also treats
    // as different.
    return qHashMulti(seed, p.objectID, p.pid, p.bundleID.value_or(QString()),
                      p.bundleID.has_value(), p.isPlaying, p.isUsingInput);
}

}  // namespace lk
