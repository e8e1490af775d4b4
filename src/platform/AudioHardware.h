// The audio hardware seam: property reads and listeners on audio objects, process taps,
// aggregate devices and IO procs. Every call returns a status; 0 is success.
#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "platform/AudioTypes.h"

class QObject;

namespace lk {

// What a process tap captures. A per-source tap mixes exactly `processes` down to stereo;
// a global (exclusive) tap mixes every process except `processes`.
struct TapDescription {
    QList<AudioObjectID> processes;
    bool exclusive = false;
    bool mixdownStereo = true;
    QUuid uuid;
    int muteBehavior = 0;  // 2: the processes' own output is silent while the tap is read
    bool isPrivate = false;
    QString name;
    bool operator==(const TapDescription&) const = default;
};

// The serial queue an IO callback runs on.
struct IOQueue {
    QString label;
    bool userInteractive = false;
};

// Called once per audio cycle on the device's real-time thread. It must not block,
// allocate or make system calls.
using IOBlock = std::function<void(const AudioTimeStamp& now, const AudioBufferList& input,
                                   AudioBufferList& output)>;

class AudioHardware {
public:
    virtual ~AudioHardware() = default;

    virtual OSStatus getPropertyDataSize(AudioObjectID object, const PropertyAddress& address,
                                         std::uint32_t qualifierSize, const void* qualifier,
                                         std::uint32_t& outSize) = 0;
    // `ioSize` is the buffer's size on entry and the byte count written on return.
    virtual OSStatus getPropertyData(AudioObjectID object, const PropertyAddress& address,
                                     std::uint32_t qualifierSize, const void* qualifier,
                                     std::uint32_t& ioSize, void* outData) = 0;
    // String properties; `out` stays absent when no string comes back.
    virtual OSStatus getPropertyString(AudioObjectID object, const PropertyAddress& address,
                                       std::optional<QString>& out) = 0;

    // `listener` runs on the main thread after the property changes, for as long as
    // `context` lives and the object exists (listeners on a destroyed device go with it). A
    // listener added to a device that has already failed (kDeviceFailureStatus) hears it.
    virtual OSStatus addPropertyListener(AudioObjectID object, const PropertyAddress& address,
                                         QObject* context, std::function<void()> listener) = 0;

    virtual OSStatus createProcessTap(const TapDescription& description, AudioObjectID& outTap) = 0;
    virtual OSStatus destroyProcessTap(AudioObjectID tap) = 0;

    // The description is a dictionary with string keys ("name", "uid", "master", "private",
    // "stacked", "tapautostart", "subdevices", "taps").
    virtual OSStatus createAggregateDevice(const QVariantMap& description,
                                           AudioObjectID& outDevice) = 0;
    virtual OSStatus destroyAggregateDevice(AudioObjectID device) = 0;

    // Once deviceStop() or destroyIOProcID() has returned, `block` is not running and is not
    // called again: its owner may go away right after (AppVolumeTap relies on it).
    virtual OSStatus createIOProcID(AudioObjectID device, const IOQueue& queue, IOBlock block,
                                    IOProcID& outProc) = 0;
    virtual OSStatus destroyIOProcID(AudioObjectID device, IOProcID proc) = 0;
    virtual OSStatus deviceStart(AudioObjectID device, IOProcID proc) = 0;
    virtual OSStatus deviceStop(AudioObjectID device, IOProcID proc) = 0;
};

}  // namespace lk
