// A snapshot of one audio process object, and the reads that list them.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "platform/AudioHardware.h"
#include "platform/ProcessInfo.h"

namespace lk {

struct AudioProcess {
    AudioObjectID objectID = kAudioObjectUnknown;
    std::int32_t pid = 0;             // always greater than 0
    std::optional<QString> bundleID;  // absent when none or empty
    bool isPlaying = false;           // running audio output
    bool isUsingInput = false;        // running audio input
    bool operator==(const AudioProcess&) const = default;

    // Every audio process but our own, in the platform's order; empty when the list cannot be
    // read. A process whose pid cannot be read is left out; unreadable flags are false.
    static QList<AudioProcess> all(AudioHardware& hardware, ProcessInfo& process);
    // Our own process object, or absent.
    static std::optional<AudioObjectID> ownObjectID(AudioHardware& hardware, ProcessInfo& process);
};

size_t qHash(const AudioProcess& p, size_t seed = 0) noexcept;

}  // namespace lk
