// A simulated audio system held in memory: process objects, devices, process taps, aggregate
// devices and IO procs. Deterministic and scriptable for behaviour tests, with a record of
// every call and a status to inject on any of them; a real-time thread plays tones through
// the taps for the demo.
//
// Scripting (main thread):
//   auto speakers = sim.addDevice("speakers");                   // 2 output channels
//   sim.setDefaultOutputDevice(speakers);                         // notifies 'dOut' listeners
//   auto zoom = sim.addProcess(501, "us.zoom.xos", true);         // pid, bundle id, playing
//   sim.setPlaying(zoom, false); sim.setUsingInput(zoom, true);  // notify 'piro' / 'piri'
//   sim.removeProcess(zoom);                                      // notifies 'prs#' listeners
//   sim.setPinned(zoom, true);   // its streams cannot move: notifies 'ppin'; a per-source tap of
//                                // it fails to start with '!mov', the global tap leaves it out
//   sim.removeDevice(speakers);                      // the default becomes 0, notifies 'dOut'
//   sim.setPropertyBytes(object, address, bytes);    // odd sizes and values, served raw
// Listeners are queued to their context's thread: run them with
// QCoreApplication::processEvents() (or sendPostedEvents()); notify() fires one by hand.
//
// Failures: sim.failOnce(Op::createAggregate, -50) makes the next such call return -50
// without doing anything; sim.fail(op, status) lasts until clearFailures();
// failRead(object, selector, status) fails the property reads (size, data and string) of one
// object and selector (with `once`, the next of each kind); fail(Failure) takes every option.
// failLater(aggregate, status) fails a started aggregate device afterwards, as a platform
// that finishes making it after deviceStart() returned may: its IO procs stop and its
// 'dfal' listeners hear the status.
//
// What exists: taps(), aggregates(), ioProcs(); tapCapturing(process) finds the running tap
// that captures a process (per-source: listed; global: neither excluded nor pinned).
// What was asked: calls(), callsOf(op), clearCalls().
//
// Audio: pump(aggregate, tapSamples) runs one IO cycle of the aggregate's started IO procs with
// the tap delivering the given interleaved stereo samples and returns what they wrote to the
// output (every output buffer, concatenated). settledGain(aggregate) pumps two buffers of 1.0
// and reads the gain the second one was played at: the gain really applied, after any ramp.
// Pumping is what the hardware does: it moves the tap's applied gain and raises its peak.
// startRealtime() instead drives every started IO proc from a thread at the pace of the
// given buffer size, each tap delivering the tones of the processes it captures, and
// outputLevel(process) reports what each process is heard at.
//
// Once deviceStop() or destroyIOProcID() has returned, the IO block is not running and is not
// called again; AppVolumeTap relies on it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/AudioHardware.h"

namespace lk {

class SimAudioHardware final : public AudioHardware {
public:
    enum class Op {
        propertySize,
        propertyData,
        propertyString,
        addListener,
        createTap,
        destroyTap,
        createAggregate,
        destroyAggregate,
        createIOProc,
        destroyIOProc,
        start,
        stop,
    };

    struct Process {
        std::int32_t pid = 0;
        std::optional<QString> bundleID;
        bool isPlaying = false;
        bool isUsingInput = false;
        bool isPinned = false;
        // What it plays while isPlaying (real-time thread only).
        float toneHz = 440.0f;
        float toneAmplitude = 0.5f;
    };

    struct Device {
        QString uid;
        QList<std::uint32_t> inputBuffers;         // channels of each input buffer
        QList<std::uint32_t> outputBuffers = {2};  // channels of each output buffer
    };

    struct Call {
        Op op = Op::propertyData;
        // The object read, destroyed, started or stopped; for a creation, the new object
        // (0 when it failed).
        AudioObjectID object = kAudioObjectUnknown;
        PropertyAddress address;
        QByteArray qualifier;
        std::uint32_t size = 0;  // the buffer size a data read was given
        TapDescription tap;
        QVariantMap aggregate;
        IOQueue queue;
        IOProcID proc = 0;
        OSStatus status = 0;
    };

    struct Failure {
        Op op = Op::propertyData;
        OSStatus status = audio::kUnspecifiedError;
        std::optional<AudioObjectID> object;
        std::optional<std::uint32_t> selector;
        bool once = false;
    };

    struct Tap {
        AudioObjectID id = kAudioObjectUnknown;
        TapDescription description;
        AudioObjectID aggregate = kAudioObjectUnknown;  // the aggregate that reads it, if any
        bool running = false;                           // an IO proc of that aggregate is started
    };

    struct Aggregate {
        AudioObjectID id = kAudioObjectUnknown;
        QVariantMap description;
        AudioObjectID outputDevice = kAudioObjectUnknown;  // the device named by "master"
        QList<AudioObjectID> taps;                         // in "taps" order
        OSStatus failure = audio::kNoError;                // since it started (failLater)
    };

    struct IOProc {
        IOProcID id = 0;
        AudioObjectID device = kAudioObjectUnknown;
        IOQueue queue;
        bool running = false;
    };

    SimAudioHardware();
    ~SimAudioHardware() override;
    SimAudioHardware(const SimAudioHardware&) = delete;
    SimAudioHardware& operator=(const SimAudioHardware&) = delete;

    // --- The simulated system ---
    AudioObjectID addProcess(const Process& process);
    AudioObjectID addProcess(std::int32_t pid, std::optional<QString> bundleID,
                             bool isPlaying = false, bool isUsingInput = false);
    void removeProcess(AudioObjectID process);
    void setPlaying(AudioObjectID process, bool playing);
    void setUsingInput(AudioObjectID process, bool usingInput);
    void setPinned(AudioObjectID process, bool pinned);
    std::optional<Process> process(AudioObjectID process) const;
    QList<AudioObjectID> processObjects() const;

    AudioObjectID addDevice(const Device& device);
    AudioObjectID addDevice(const QString& uid, const QList<std::uint32_t>& outputBuffers = {2},
                            const QList<std::uint32_t>& inputBuffers = {});
    // Unplugs a device; when it was the default, the default becomes 0 (and is notified).
    void removeDevice(AudioObjectID device);
    void setDefaultOutputDevice(AudioObjectID device);
    AudioObjectID defaultOutputDevice() const;

    // Raw bytes served for one property instead of the modelled value: its size is the byte
    // count, and a read copies as many as fit. For odd sizes and values the model never has.
    void setPropertyBytes(AudioObjectID object, const PropertyAddress& address,
                          const QByteArray& bytes);

    // Queues every listener of (object, selector), any scope and element.
    void notify(AudioObjectID object, std::uint32_t selector);
    void notifyProcessListChanged() { notify(kAudioObjectSystemObject, audio::kProcessObjectList); }
    void notifyDefaultDeviceChanged() {
        notify(kAudioObjectSystemObject, audio::kDefaultOutputDevice);
    }

    // --- Failure injection ---
    void fail(const Failure& failure);
    void fail(Op op, OSStatus status);
    void failOnce(Op op, OSStatus status);
    void failRead(AudioObjectID object, std::uint32_t selector, OSStatus status, bool once = false);
    void clearFailures();
    void failLater(AudioObjectID aggregate, OSStatus status);

    // --- What exists and what was asked ---
    QList<Tap> taps() const;
    QList<Aggregate> aggregates() const;
    QList<IOProc> ioProcs() const;
    std::optional<Tap> tapCapturing(AudioObjectID process) const;
    QList<Call> calls() const;
    QList<Call> callsOf(Op op) const;
    void clearCalls();

    // --- Audio ---
    QList<float> pump(AudioObjectID aggregate, const QList<float>& tapSamples);
    // The raw form: one cycle of every started IO proc of `device` with the test's own buffers.
    // Returns how many procs ran.
    int pump(AudioObjectID device, const AudioBufferList& input, AudioBufferList& output);
    std::optional<float> settledGain(AudioObjectID aggregate);
    // A copy of a registered IO block, for tests that run it on a thread of their own.
    IOBlock ioBlock(IOProcID proc) const;

    // `paced`: wait one buffer's duration between cycles (the demo), else run back to back
    // (tests). Only a paced thread asks for real-time scheduling.
    void startRealtime(std::uint32_t framesPerBuffer, double sampleRate = 48000.0,
                       bool paced = true);
    void stopRealtime();
    std::uint64_t realtimeCycles() const { return cycles_.load(std::memory_order_relaxed); }
    // RMS of what `process` was heard at in the last cycle: through its running tap's output,
    // or its own tone when no running tap captures it; 0 when it does not play.
    float outputLevel(AudioObjectID process) const;

    // --- AudioHardware ---
    OSStatus getPropertyDataSize(AudioObjectID object, const PropertyAddress& address,
                                 std::uint32_t qualifierSize, const void* qualifier,
                                 std::uint32_t& outSize) override;
    OSStatus getPropertyData(AudioObjectID object, const PropertyAddress& address,
                             std::uint32_t qualifierSize, const void* qualifier,
                             std::uint32_t& ioSize, void* outData) override;
    OSStatus getPropertyString(AudioObjectID object, const PropertyAddress& address,
                               std::optional<QString>& out) override;
    OSStatus addPropertyListener(AudioObjectID object, const PropertyAddress& address,
                                 QObject* context, std::function<void()> listener) override;
    OSStatus createProcessTap(const TapDescription& description, AudioObjectID& outTap) override;
    OSStatus destroyProcessTap(AudioObjectID tap) override;
    OSStatus createAggregateDevice(const QVariantMap& description,
                                   AudioObjectID& outDevice) override;
    OSStatus destroyAggregateDevice(AudioObjectID device) override;
    OSStatus createIOProcID(AudioObjectID device, const IOQueue& queue, IOBlock block,
                            IOProcID& outProc) override;
    OSStatus destroyIOProcID(AudioObjectID device, IOProcID proc) override;
    OSStatus deviceStart(AudioObjectID device, IOProcID proc) override;
    OSStatus deviceStop(AudioObjectID device, IOProcID proc) override;

private:
    struct ProcessEntry {
        AudioObjectID id;
        Process process;
        double phase = 0;
        float level = 0;
    };
    struct ProcEntry {
        IOProc info;
        IOBlock block;
    };
    struct Listener {
        AudioObjectID object;
        PropertyAddress address;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    struct Override {
        AudioObjectID object;
        PropertyAddress address;
        QByteArray bytes;
    };
    struct Cycle;

    void setFlag(AudioObjectID process, bool Process::*flag, bool value, std::uint32_t selector);
    std::optional<OSStatus> injected(Op op, AudioObjectID object, std::uint32_t selector);
    OSStatus record(Call call);
    const Override* findOverride(AudioObjectID object, const PropertyAddress& address) const;
    ProcessEntry* findProcess(AudioObjectID id);
    const ProcessEntry* findProcess(AudioObjectID id) const;
    const Device* findDevice(AudioObjectID id) const;
    const Aggregate* findAggregate(AudioObjectID id) const;
    bool captures(const TapDescription& tap, AudioObjectID process) const;
    bool isPinned(AudioObjectID process) const;
    // The stream configuration of a device or aggregate in a scope, as channels per buffer.
    std::optional<QList<std::uint32_t>> streams(AudioObjectID object, std::uint32_t scope) const;
    int runProcs(AudioObjectID device, const AudioBufferList& input, AudioBufferList& output);
    void realtimeLoop(std::uint32_t frames, double sampleRate, bool paced);

    mutable std::recursive_mutex mutex_;
    AudioObjectID nextObject_ = 100;
    IOProcID nextProc_ = 1;
    AudioObjectID defaultOutput_ = kAudioObjectUnknown;
    std::vector<ProcessEntry> processes_;
    std::map<AudioObjectID, Device> devices_;
    std::map<AudioObjectID, TapDescription> taps_;
    std::map<AudioObjectID, Aggregate> aggregates_;
    std::vector<ProcEntry> procs_;
    std::map<AudioObjectID, float> aggregateLevels_;
    std::vector<Listener> listeners_;
    std::vector<Override> overrides_;
    std::vector<Failure> failures_;
    QList<Call> calls_;

    std::thread realtime_;
    std::atomic<bool> realtimeRunning_{false};
    std::atomic<std::uint64_t> cycles_{0};
};

}  // namespace lk
