// The audio hardware seam on PipeWire. Process objects are client processes that own audio
// streams, the default output device is the default sink, a process tap is the tapped streams
// routed through the "default" metadata into one silent catch sink of ours, their ports linked
// straight to the tap's inputs (per real sink its streams belong on, so each keeps its own), and
// an aggregate device with its IO proc is one section of a filter node between those streams and
// the real sinks (TapFilter). Starting a device never
// waits on the server: its sinks and filter are made as the server answers and its streams
// move once the filter streams. All calls come from the main thread; listeners are delivered
// there.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/AudioHardware.h"
#include "platform/linux/pipewire/MainThreadCalls.h"
#include "platform/linux/pipewire/ObjectIdTable.h"
#include "platform/linux/pipewire/PipeWireGraph.h"
#include "platform/linux/pipewire/TapRouting.h"

namespace lk {

class PwThreadLoop;
class PwRegistry;
class TapSink;
class TapFilter;
class TapNode;

class PipeWireAudioHardware final : public AudioHardware {
public:
    // Connects without waiting: the listeners hear of the processes and the device once the
    // server has answered. Until then, and without a server, every call fails with a status.
    explicit PipeWireAudioHardware(std::int32_t ownPid);
    ~PipeWireAudioHardware() override;
    PipeWireAudioHardware(const PipeWireAudioHardware&) = delete;
    PipeWireAudioHardware& operator=(const PipeWireAudioHardware&) = delete;

    bool isConnected() const;
    // Runs the event loop until connected, for at most `timeout`: for tools and tests that
    // want the graph before they go on. The program itself never waits.
    bool waitForConnection(std::chrono::milliseconds timeout);

    // Turns the identifier a client reports (absent when it names none) into the one the core
    // keys sources on: the desktop knows the canonical ids and which app a bare process
    // belongs to. Without a resolver the reported identifier is used as it is.
    using BundleResolver = std::function<std::optional<QString>(
        std::int32_t pid, const std::optional<QString>& reported)>;
    void setBundleResolver(BundleResolver resolver) { bundleResolver_ = std::move(resolver); }
    // The same answer for a process the main thread has not been told of yet, asked on the
    // PipeWire thread when its first stream appears (it may read /proc, never block for
    // long): a running tap takes a new stream of one of its apps at once.
    void setStreamResolver(BundleResolver resolver);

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

    // What a running per-source tap of `process` plays, as RMS of its output; absent when no
    // tap of ours runs for it. A diagnostic beside the seam, for the demo.
    std::optional<float> outputLevel(AudioObjectID process) const;
    // What is still ours in the graph: catch sinks, aggregate devices, streams we moved.
    QString leftovers() const;

    // How long a stopped tap's sink and filter stay up for the next tap to take over.
    static constexpr int kLingerMs = 3000;

private:
    struct Tap;
    struct Pipeline;
    struct Aggregate;
    struct Moved;
    struct Listener {
        AudioObjectID object = 0;
        std::uint32_t selector = 0;
        QPointer<QObject> context;
        std::function<void()> callback;
        bool reported = false;  // a device's failure is told once
    };
    struct Value;  // one property read, before it is copied out

    OSStatus read(AudioObjectID object, const PropertyAddress& address, std::uint32_t qualifierSize,
                  const void* qualifier, Value& out);
    void onGraphChanged();  // PipeWire thread
    void reroute();         // loop locked
    void writeTarget(std::uint32_t subject, const QString& key, const char* type,
                     std::optional<QString> value);
    void settlePending();
    void retainProcessIds();
    void runCalls(std::uint32_t calls);  // main thread
    void deliverChanges();               // main thread
    void notify(bool listChanged, bool deviceChanged);
    bool connectRegistry();
    bool beginAttach();
    void continueAttach();
    void abandonAttach();
    void postFailureCheck();
    void reportFailedDevices();  // main thread
    void onServerLost();
    void dropServerObjects();
    void scheduleReconnect();
    void clearDanglingTargets();
    void stopAggregate(Aggregate& aggregate);
    OSStatus streamsToMove(const Tap& tap, std::uint32_t tapNode,
                           std::set<std::uint32_t>& out) const;
    static bool sharesSources(bool exclusive, const std::set<std::int32_t>& pids,
                              const std::set<QString>& apps, const Pipeline& pipeline);
    Pipeline* idlePipeline(const Tap& tap, const QString& master,
                           const std::set<std::uint32_t>& homes);
    std::set<std::uint32_t> homesOf(const std::set<std::uint32_t>& streams) const;
    std::optional<std::uint32_t> homeOf(std::uint32_t stream) const;
    std::optional<std::uint32_t> defaultSinkNode() const;
    std::optional<TapRouting::Tap> routeOf(const Pipeline& pipeline, std::uint32_t first) const;
    void releaseIdlePipelines();  // main thread
    void advancePipelines();
    void advancePipeline(Pipeline& pipeline);
    void failPipeline(Pipeline& pipeline, const char* why);
    bool addLeg(Pipeline& pipeline, std::uint32_t sink);
    void beginHandOver(Pipeline& next);  // loop locked
    bool handOverSteps();                // main thread, loop locked
    void scheduleHandOverStep();         // main thread, loop locked
    void destroyPipeline(Pipeline& pipeline);
    bool serverAnswers();
    bool targetsOurSink(const QString& key, const PipeWireGraph::MetadataValue& value) const;
    std::optional<std::int32_t> processPid(AudioObjectID object) const;
    std::optional<QString> deviceName(AudioObjectID object) const;
    std::optional<QString> newcomerApp(std::int32_t pid);  // loop locked
    std::set<QString> claimedApps(const Tap& tap);         // main thread
    void settleListed();                                   // main thread
    void resolveNewClients();                              // loop locked

    const std::int32_t ownPid_;
    BundleResolver bundleResolver_;
    std::unique_ptr<PwThreadLoop> loop_;
    std::unique_ptr<PwRegistry> registry_;
    std::unique_ptr<QObject> mainContext_;
    // What the PipeWire thread hands to the main thread, by the bits below.
    enum : std::uint32_t {
        kServerLost = 1U << 0,
        kFailureCheck = 1U << 1,
        kReleaseIdle = 1U << 2,
        kDelivery = 1U << 3,
    };
    std::unique_ptr<MainThreadCalls> calls_;
    ObjectIdTable ids_;  // loop locked: the PipeWire thread drops the ids of gone processes
    std::map<AudioObjectID, std::unique_ptr<Tap>> taps_;
    std::map<AudioObjectID, std::unique_ptr<Aggregate>> aggregates_;
    // Running sinks and filters, each serving one aggregate device or waiting, silent, for
    // the next one: a tap replaced because its processes changed takes over its
    // predecessor's pipeline, so the tapped streams never leave it.
    std::vector<std::unique_ptr<Pipeline>> pipelines_;
    // The filter node every pipeline's taps run in; it goes with the last of them.
    std::weak_ptr<TapNode> tapNode_;
    // The sink every tapped stream is sent to; it goes with the last pipeline.
    std::weak_ptr<TapSink> catchSink_;
    QTimer reaper_;
    QTimer handOverStep_;
    // Reconnecting never waits: the connection's round trips are polled for, and an attempt
    // the server leaves unanswered is given up.
    QTimer attachPoll_;
    QElapsedTimer attachStarted_;
    int attachStep_ = 0;
    int attachSeq_ = -1;
    bool attaching_ = false;
    QElapsedTimer lastServerEvent_;         // PipeWire thread, loop locked: the graph last changed
    QElapsedTimer silentSince_;             // when the server last left a round trip unanswered
    QElapsedTimer answeredAt_;              // when it last answered one
    std::map<std::uint32_t, Moved> moved_;  // stream node → what we wrote
    // Our writes the server has not echoed yet: (subject, key) → value, absent for a removal.
    std::map<std::pair<std::uint32_t, QString>, std::optional<QString>> pending_;
    std::vector<Listener> listeners_;
    IOProcID nextProc_ = 1;
    std::chrono::milliseconds reconnectDelay_{50};
    // What the listeners were last told, to report only real changes.
    std::vector<std::pair<AudioObjectID, PipeWireGraph::Process>> lastProcesses_;
    std::optional<QString> lastDefaultSink_;
    QElapsedTimer noDefault_;  // since the default sink went, while there is none

    // Placing a stream before the main thread has: streams go by pid once the store has seen
    // their process (a process list handed out, and the turn of the event loop in which the
    // store acted on it over); before that, by the app the stream resolver names.
    BundleResolver streamResolver_;                            // loop locked
    std::map<std::int32_t, std::optional<QString>> bundleOf_;  // main thread: answers given
    struct ListedApp {
        std::optional<QString> app;
        bool gone = false;  // its process had gone at the last turn's end
    };
    std::map<AudioObjectID, ListedApp> listedApps_;  // main thread: by process object
    std::set<std::int32_t> listed_;                  // main thread: handed out in this turn
    bool settlePosted_ = false;                      // main thread
    std::set<std::int32_t> announced_;               // loop locked: the store has seen these
    std::map<std::int32_t, std::optional<QString>> newcomers_;  // loop locked: resolved
    std::set<QString> excludedApps_;  // main thread: what the global tap last left out
};

}  // namespace lk
