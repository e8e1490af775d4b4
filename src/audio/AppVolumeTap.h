// Makes a group of processes play at a chosen gain: a private process tap that captures them
// (and silences their own output while it is read), a private aggregate device clocked by the
// output device with the tap as input, and a real-time IO callback that copies the tap to the
// output multiplied by the gain.
#pragma once

#include <QString>
#include <QUuid>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "audio/TapRender.h"
#include "platform/AudioHardware.h"

class QObject;

namespace lk {

class AppVolumeTap {
public:
    // `gain` is both the target and the applied gain, so the first buffer does not ramp.
    // A per-source tap captures exactly `processObjects`; a global one captures every process
    // except them. Neither the set nor the output device ever changes: replace the tap instead.
    AppVolumeTap(AudioHardware& hardware, std::set<AudioObjectID> processObjects,
                 AudioObjectID outputDevice, bool isGlobal, float gain);
    // Runs stop().
    ~AppVolumeTap();
    AppVolumeTap(const AppVolumeTap&) = delete;
    AppVolumeTap& operator=(const AppVolumeTap&) = delete;

    // Creates the tap, the aggregate device and the IO callback, and starts the device.
    // Throws AudioError on the first failing step without undoing the earlier ones: call
    // stop() after a failure. Call it once; a stopped tap is replaced, not restarted.
    void start();
    // Stops and destroys whatever exists. Harmless twice or before start().
    void stop();

    // After start(): `action` runs on the main thread when the device fails after start()
    // returned, as a platform that finishes making it later may find it cannot (failure());
    // the listener lasts while `context` and the device do. A status when nobody can tell.
    OSStatus listenForFailure(QObject* context, std::function<void()> action) const;
    // The status the started device has failed with since; 0 while it runs, or unreadable.
    OSStatus failure() const;

    const std::set<AudioObjectID>& processObjects() const { return processObjects_; }
    AudioObjectID outputDevice() const { return outputDevice_; }
    bool isGlobal() const { return isGlobal_; }
    AudioObjectID tapID() const { return tapID_; }
    AudioObjectID aggregateID() const { return aggregateID_; }
    std::optional<IOProcID> ioProcID() const { return ioProcID_; }
    const IOQueue& queue() const { return queue_; }
    std::uint32_t skipChannels() const { return skipChannels_; }

    // The gain to reach, 0 to 1, as float bits. Written by the main thread after start().
    std::atomic<std::uint32_t> targetGain;
    // The largest absolute input sample seen since the tap was made, as float bits. Written
    // only by the callback; it only grows.
    std::atomic<std::uint32_t> peakBits;

    void setTargetGain(float gain) { targetGain.store(floatBits(gain), std::memory_order_relaxed); }
    float peak() const { return bitsFloat(peakBits.load(std::memory_order_relaxed)); }

    // What start() hands the platform; public so tests can compare with what it received.
    TapDescription tapDescription(const QUuid& uuid) const;
    static QVariantMap aggregateDescription(const QString& outputUID, const QUuid& aggregateUUID,
                                            const QUuid& tapUUID);

    static std::uint32_t channelTotal(const AudioBufferList& list) {
        return lk::channelTotal(list);
    }
    static std::optional<ChannelLocation> channel(std::uint32_t index,
                                                  const AudioBufferList& list) {
        return lk::channel(index, list);
    }

private:
    void render(const AudioBufferList& input, AudioBufferList& output) noexcept;

    AudioHardware& hardware_;
    const std::set<AudioObjectID> processObjects_;
    const AudioObjectID outputDevice_;
    const bool isGlobal_;
    AudioObjectID tapID_ = kAudioObjectUnknown;
    AudioObjectID aggregateID_ = kAudioObjectUnknown;
    std::optional<IOProcID> ioProcID_;
    const IOQueue queue_;
    // The callback's own once started.
    float appliedGain_;
    std::uint32_t skipChannels_ = 0;
};

}  // namespace lk
