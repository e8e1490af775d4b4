#include "platform/linux/pipewire/PipeWireAudioHardware.h"

#include <QByteArray>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/Log.h"
#include "platform/linux/pipewire/PwRegistry.h"
#include "platform/linux/pipewire/PwThreadLoop.h"
#include "platform/linux/pipewire/SandboxPid.h"
#include "platform/linux/pipewire/TapFilter.h"
#include "platform/linux/pipewire/TapNode.h"
#include "platform/linux/pipewire/TapRouting.h"
#include "platform/linux/pipewire/TapSink.h"

namespace lk {

using namespace std::chrono_literals;

namespace {

const QString kPidKey = QStringLiteral("pid:");
const QString kSinkKey = QStringLiteral("sink:");
const QString kTapKey = QStringLiteral("tap:");
const QString kAggregateKey = QStringLiteral("aggregate:");
const QString kTapPrefix = QStringLiteral("larkspindle.tap.");
// The one silent sink every tapped stream is routed to: the session manager links each
// stream somewhere, and there it is heard by nobody, while we link its ports to its tap.
const QString kCatchName = kTapPrefix + QStringLiteral("catch");
constexpr auto kServerTimeout = 2000ms;
// How long each step of a hand-over to another output device waits for the graph to settle:
// some cycles, as a native player taken over at once stalls (beginHandOver). Its stream is
// silent through three such steps.
constexpr qint64 kSettleMs = 100;
// How long the listeners are not told that there is no default sink, for the next one to come.
constexpr int kNoDefaultGraceMs = 500;
// Back-off between connection attempts while the server is away: short, as a restart takes
// well under a second and the taps must be back soon after.
constexpr auto kFirstReconnectDelay = 50ms;
constexpr auto kMaxReconnectDelay = 400ms;
// A server that does not answer a round trip in this long is taken as not answering: a tap
// that needs it fails at once instead of holding the main thread for every step's timeout.
constexpr auto kPingTimeout = 50ms;
constexpr qint64 kSilenceMemoryMs = 1000;
constexpr qint64 kAnswerMemoryMs = 100;

}  // namespace

struct PipeWireAudioHardware::Tap {
    QUuid uuid;
    bool exclusive = false;
    std::set<std::int32_t> pids;
    std::set<QString> apps;  // of those processes, as the store was told
    // Global: the apps of the processes the store gives it, which it no longer leaves out.
    std::set<QString> taken;
};

// One tap's section of the filter node, with a leg per real sink its streams play into: the
// first the tap's output device, any other a sink some of the tap's streams belong on. While an
// aggregate device runs on it, its streams are routed into the catch sink, their ports linked
// to its leg's inputs, and the device's IO block plays them; between two devices it plays
// silence and keeps them, then lets them go and finally goes itself.
struct PipeWireAudioHardware::Pipeline {
    struct Leg {
        QString name;            // the real sink's node name
        std::uint32_t node = 0;  // and its node id
    };
    std::shared_ptr<TapSink> catcher;  // shared by every pipeline
    std::optional<std::uint32_t> catchNode() const {
        return catcher ? catcher->nodeId() : std::nullopt;
    }
    bool exclusive = false;
    std::set<std::int32_t> pids;
    std::set<QString> apps;  // a newcomer of these is claimed (per-source) or left out (global)
    std::vector<Leg> legs;   // never empty once made; the output device's first
    std::unique_ptr<TapFilter> filter;
    const QString& master() const { return legs.front().name; }
    const IOBlock* block = nullptr;  // the running aggregate device's, while owned
    // Made step by step as the server answers, never waited for: sinks bound, then the
    // filter exported and linked, then streaming (ready), or failed on the way.
    bool linked = false;
    bool ready = false;
    bool failed = false;
    QElapsedTimer made;
    bool routing = false;  // its streams are moved into the sink
    bool owned = false;    // an aggregate device runs on it
    QElapsedTimer idle;    // since it was last given up
    QElapsedTimer free;    // since it last let its streams go
    // Streams going from a pipeline on one output device to one on another: both feed
    // nothing meanwhile, and each step waits for the graph to settle (handOverSteps()).
    enum class HandOver { none, from, to } handOver = HandOver::none;
    QElapsedTimer stepped;  // since its last step of a hand-over
};

struct PipeWireAudioHardware::Aggregate {
    AudioObjectID tap = 0;
    QString master;
    std::map<IOProcID, IOBlock> procs;
    IOProcID running = 0;
    Pipeline* pipeline = nullptr;
    OSStatus failure = audio::kNoError;  // once its pipeline could not be made
};

struct PipeWireAudioHardware::Moved {
    std::uint32_t sinkNode = 0;
    std::optional<PipeWireGraph::MetadataValue> previous;  // the user's own routing, if any
    std::optional<std::uint32_t> home;  // the real sink it belongs on, unless the default
};

struct PipeWireAudioHardware::Value {
    QByteArray bytes;
    std::vector<std::int32_t> pids;  // of a process list, in its order
};

PipeWireAudioHardware::PipeWireAudioHardware(std::int32_t ownPid)
    : ownPid_(ownPid),
      loop_(std::make_unique<PwThreadLoop>()),
      mainContext_(std::make_unique<QObject>()),
      calls_(std::make_unique<MainThreadCalls>([this](std::uint32_t calls) { runCalls(calls); })) {
    reaper_.setInterval(kLingerMs / 12);
    attachPoll_.setInterval(5);
    QObject::connect(&attachPoll_, &QTimer::timeout, mainContext_.get(),
                     [this] { continueAttach(); });
    QObject::connect(&reaper_, &QTimer::timeout, mainContext_.get(),
                     [this] { releaseIdlePipelines(); });
    handOverStep_.setSingleShot(true);
    handOverStep_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&handOverStep_, &QTimer::timeout, mainContext_.get(),
                     [this] { releaseIdlePipelines(); });
    // The loop's thread sees the connection break; the main thread cleans up.
    loop_->setOnBroken([this] { calls_->post(kServerLost); });
    if (!loop_->start()) {
        return;
    }
    // As a reconnect: the program comes up at once and hears of the processes and the device
    // once the server has answered. Started before the server (a login race), it connects
    // when the server appears.
    if (!beginAttach()) {
        scheduleReconnect();
    }
}

PipeWireAudioHardware::~PipeWireAudioHardware() {
    reaper_.stop();
    if (attaching_) {
        abandonAttach();  // nothing of ours is there yet, and the server may not answer
    }
    if (registry_) {
        PwThreadLoop::Lock lock(*loop_);
        for (auto& pipeline : pipelines_) {
            if (pipeline->filter) {
                pipeline->filter->quiesce();
            }
            pipeline->routing = false;
        }
        reroute();
        loop_->sync(kServerTimeout);
        aggregates_.clear();
        pipelines_.clear();
        taps_.clear();
        loop_->sync(kServerTimeout);
        registry_.reset();
    }
    // Stops the PipeWire thread before the main-thread context goes, so nothing is posted
    // to a dead object.
    loop_.reset();
    calls_.reset();
    mainContext_.reset();
}

bool PipeWireAudioHardware::isConnected() const {
    return registry_ && !attaching_ && loop_->isConnected();
}

bool PipeWireAudioHardware::waitForConnection(std::chrono::milliseconds timeout) {
    QElapsedTimer waited;
    waited.start();
    while (!isConnected() && waited.elapsed() < timeout.count()) {
        QEventLoop turn;
        QTimer::singleShot(5, &turn, &QEventLoop::quit);
        turn.exec();
    }
    return isConnected();
}

// --- properties

OSStatus PipeWireAudioHardware::read(AudioObjectID object, const PropertyAddress& address,
                                     std::uint32_t qualifierSize, const void* qualifier,
                                     Value& out) {
    if (!isConnected()) {
        return audio::kUnspecifiedError;
    }
    PwThreadLoop::Lock lock(*loop_);
    // Ids of gone processes were dropped when the graph changed (onGraphChanged): a read holds
    // the lock the PipeWire thread waits on, so it does no more than read.
    const PipeWireGraph& graph = registry_->graph();
    auto put = [&](auto value) {
        out.bytes = QByteArray(reinterpret_cast<const char*>(&value), sizeof(value));
        return audio::kNoError;
    };

    if (object == kAudioObjectSystemObject) {
        switch (address.selector) {
            case audio::kProcessObjectList: {
                // In the order the processes first appeared (their ids grow), so a list that
                // grew since its size was asked loses only its newest processes, never one the
                // caller already knows.
                std::vector<std::pair<AudioObjectID, std::int32_t>> list;
                for (const auto& process : graph.processes()) {
                    list.emplace_back(ids_.idFor(kPidKey + QString::number(process.pid)),
                                      process.pid);
                }
                std::sort(list.begin(), list.end());
                out.bytes.reserve(qsizetype(list.size() * sizeof(AudioObjectID)));
                for (const auto& [id, pid] : list) {
                    out.bytes.append(reinterpret_cast<const char*>(&id), sizeof(id));
                    out.pids.push_back(pid);
                }
                return audio::kNoError;
            }
            case audio::kTranslatePIDToProcessObject: {
                if (qualifierSize < sizeof(std::int32_t) || !qualifier) {
                    return audio::kBadPropertySizeError;
                }
                std::int32_t pid = 0;
                std::memcpy(&pid, qualifier, sizeof(pid));
                const auto known = graph.knownPids();
                const bool found =
                    pid > 0 && std::find(known.begin(), known.end(), pid) != known.end();
                return put(AudioObjectID(found ? ids_.idFor(kPidKey + QString::number(pid))
                                               : kAudioObjectUnknown));
            }
            case audio::kDefaultOutputDevice: {
                const auto name = graph.defaultSinkName();
                if (!name || !graph.nodeNamed(*name)) {
                    return put(AudioObjectID(kAudioObjectUnknown));
                }
                return put(ids_.idFor(kSinkKey + *name));
            }
            default:
                return audio::kUnknownPropertyError;
        }
    }

    if (auto pid = processPid(object)) {
        std::optional<PipeWireGraph::Process> process;
        for (const auto& p : graph.processes()) {
            if (p.pid == *pid) {
                process = p;
            }
        }
        switch (address.selector) {
            case audio::kProcessPID:
                return put(std::int32_t(*pid));
            case audio::kProcessIsRunningOutput:
                return put(std::uint32_t(process && process->runningOutput ? 1 : 0));
            case audio::kProcessIsRunningInput:
                return put(std::uint32_t(process && process->runningInput ? 1 : 0));
            case audio::kProcessIsPinned: {
                // What a tap of it alone would find: a stream it could not move.
                Tap alone;
                alone.pids = {*pid};
                std::set<std::uint32_t> streams;
                return put(std::uint32_t(
                    streamsToMove(alone, 0, streams) == audio::kStreamUnmovableError ? 1 : 0));
            }
            default:
                return audio::kUnknownPropertyError;
        }
    }

    if (auto aggregate = aggregates_.find(object); aggregate != aggregates_.end()) {
        if (address.selector != audio::kDeviceFailureStatus) {
            return audio::kUnknownPropertyError;
        }
        return put(aggregate->second->failure);
    }

    if (auto name = deviceName(object)) {
        const auto nodeId = graph.nodeNamed(*name);
        if (!nodeId) {
            return audio::kBadDeviceError;
        }
        const PipeWireGraph::Node& node = graph.nodes.at(*nodeId);
        if (address.selector != audio::kStreamConfiguration) {
            return audio::kUnknownPropertyError;
        }
        // A sink's monitor is not an input; a duplex device's capture channels are.
        int channels = 0;
        if (address.scope == audio::kScopeInput) {
            channels = node.mediaClass.startsWith(QLatin1String("Audio/Duplex")) ||
                               node.mediaClass.startsWith(QLatin1String("Audio/Source"))
                           ? std::max(node.channels, 1)
                           : 0;
        } else if (address.scope == audio::kScopeOutput) {
            channels = node.mediaClass.startsWith(QLatin1String("Audio/Sink")) ||
                               node.mediaClass.startsWith(QLatin1String("Audio/Duplex"))
                           ? std::max(node.channels, 1)
                           : 0;
        }
        const std::uint32_t buffers = channels > 0 ? 1 : 0;
        out.bytes = QByteArray(qsizetype(bufferListSize(buffers)), '\0');
        auto* list = reinterpret_cast<AudioBufferList*>(out.bytes.data());
        list->numberBuffers = buffers;
        if (buffers) {
            list->buffers[0].numberChannels = std::uint32_t(channels);
        }
        return audio::kNoError;
    }
    return audio::kBadObjectError;
}

OSStatus PipeWireAudioHardware::getPropertyDataSize(AudioObjectID object,
                                                    const PropertyAddress& address,
                                                    std::uint32_t qualifierSize,
                                                    const void* qualifier, std::uint32_t& outSize) {
    Value value;
    const OSStatus status = read(object, address, qualifierSize, qualifier, value);
    outSize = status == audio::kNoError ? std::uint32_t(value.bytes.size()) : 0;
    return status;
}

OSStatus PipeWireAudioHardware::getPropertyData(AudioObjectID object,
                                                const PropertyAddress& address,
                                                std::uint32_t qualifierSize, const void* qualifier,
                                                std::uint32_t& ioSize, void* outData) {
    Value value;
    const OSStatus status = read(object, address, qualifierSize, qualifier, value);
    if (status != audio::kNoError) {
        return status;
    }
    const bool isList =
        object == kAudioObjectSystemObject && address.selector == audio::kProcessObjectList;
    if (!isList && ioSize < std::uint32_t(value.bytes.size())) {
        return audio::kBadPropertySizeError;
    }
    // A list may have grown since its size was asked: hand out what fits.
    ioSize = std::min<std::uint32_t>(ioSize, std::uint32_t(value.bytes.size()));
    if (isList) {
        ioSize -= ioSize % sizeof(AudioObjectID);
    }
    if (ioSize > 0 && outData) {
        std::memcpy(outData, value.bytes.constData(), ioSize);
    }
    if (isList) {
        // Only the processes handed out go by pid from now on: one left out is still placed
        // by its app until the caller has seen it.
        const auto handed =
            std::min<std::size_t>(outData ? ioSize / sizeof(AudioObjectID) : 0, value.pids.size());
        listed_.insert(value.pids.begin(), value.pids.begin() + qsizetype(handed));
        if (handed > 0 && !settlePosted_) {
            settlePosted_ = true;
            QMetaObject::invokeMethod(
                mainContext_.get(), [this] { settleListed(); }, Qt::QueuedConnection);
        }
    }
    return audio::kNoError;
}

OSStatus PipeWireAudioHardware::getPropertyString(AudioObjectID object,
                                                  const PropertyAddress& address,
                                                  std::optional<QString>& out) {
    out.reset();
    if (!isConnected()) {
        return audio::kUnspecifiedError;
    }
    std::int32_t pid = 0;
    std::optional<QString> reported;
    std::optional<QString> early;
    {
        PwThreadLoop::Lock lock(*loop_);
        const PipeWireGraph& graph = registry_->graph();
        if (auto name = deviceName(object)) {
            if (address.selector != audio::kDeviceUID) {
                return audio::kUnknownPropertyError;
            }
            if (!graph.nodeNamed(*name)) {
                return audio::kBadDeviceError;
            }
            out = *name;
            return audio::kNoError;
        }
        const auto process = processPid(object);
        if (!process) {
            return audio::kBadObjectError;
        }
        if (address.selector != audio::kProcessBundleID) {
            return audio::kUnknownPropertyError;
        }
        pid = *process;
        reported = graph.bundleIdOf(pid);
        if (auto it = newcomers_.find(pid); it != newcomers_.end()) {
            early = it->second;
        }
    }
    // Resolved outside the loop's lock: the desktop may read /proc to answer.
    out = bundleResolver_ ? bundleResolver_(pid, reported) : reported;
    // What the same rules said when the stream appeared wins: a short sound's process may
    // have exited by now, and a process that has gone tells less of itself.
    if (early) {
        out = early;
    }
    bundleOf_[pid] = out;
    listedApps_[object] = ListedApp{out, false};
    return audio::kNoError;
}

void PipeWireAudioHardware::setStreamResolver(BundleResolver resolver) {
    PwThreadLoop::Lock lock(*loop_);
    streamResolver_ = std::move(resolver);
}

// Asked once per newcomer, on the thread that saw its stream first. Loop locked.
std::optional<QString> PipeWireAudioHardware::newcomerApp(std::int32_t pid) {
    if (!streamResolver_ || announced_.count(pid)) {
        return std::nullopt;
    }
    if (auto it = newcomers_.find(pid); it != newcomers_.end()) {
        return it->second;
    }
    auto app = streamResolver_(pid, registry_->graph().bundleIdOf(pid));
    newcomers_.emplace(pid, app);
    return app;
}

// A client connects a little before it opens its first stream: its app is asked then, so the
// stream is placed the moment it appears. Only while some tap goes by apps. Loop locked.
void PipeWireAudioHardware::resolveNewClients() {
    if (!streamResolver_ || std::none_of(pipelines_.begin(), pipelines_.end(), [](const auto& p) {
            return p->routing && !p->apps.empty();
        })) {
        return;
    }
    for (const auto& [id, client] : registry_->graph().clients) {
        const auto pid = client.hostPid();
        if (!client.serverSide && pid && *pid > 0 && *pid != ownPid_) {
            newcomerApp(*pid);
        }
    }
}

// The store has acted on the processes it was handed in the last turn: they go by pid now,
// in or out of its taps as it chose.
void PipeWireAudioHardware::settleListed() {
    settlePosted_ = false;
    if (!registry_) {
        listed_.clear();
        return;
    }
    PwThreadLoop::Lock lock(*loop_);
    const auto known = registry_->graph().knownPids();
    const std::set<std::int32_t> alive(known.begin(), known.end());
    std::erase_if(bundleOf_, [&](const auto& entry) { return !alive.count(entry.first); });
    // A process gone since the last turn may still be in a tap the store asks for now; one
    // gone a whole turn before is no longer in the store's list.
    for (auto it = listedApps_.begin(); it != listedApps_.end();) {
        const bool forget = !ids_.keyOf(it->first) && std::exchange(it->second.gone, true);
        it = forget ? listedApps_.erase(it) : std::next(it);
    }
    announced_.merge(listed_);
    listed_.clear();
    reroute();
}

std::optional<std::int32_t> PipeWireAudioHardware::processPid(AudioObjectID object) const {
    const auto key = ids_.keyOf(object);
    if (!key || !key->startsWith(kPidKey)) {
        return std::nullopt;
    }
    return key->mid(kPidKey.size()).toInt();
}

std::optional<QString> PipeWireAudioHardware::deviceName(AudioObjectID object) const {
    const auto key = ids_.keyOf(object);
    if (!key || !key->startsWith(kSinkKey)) {
        return std::nullopt;
    }
    return key->mid(kSinkKey.size());
}

// Ids of processes whose every client and node has gone are dropped; a later process
// with the same pid gets a new id.
void PipeWireAudioHardware::retainProcessIds() {
    auto known = registry_->graph().knownPids();
    std::sort(known.begin(), known.end());
    const auto alive = [&](std::int32_t pid) {
        return std::binary_search(known.begin(), known.end(), pid);
    };
    std::erase_if(announced_, [&](std::int32_t pid) { return !alive(pid); });
    std::erase_if(newcomers_, [&](const auto& entry) { return !alive(entry.first); });
    ids_.retainIf([&](const QString& key) {
        return !key.startsWith(kPidKey) || alive(key.mid(kPidKey.size()).toInt());
    });
}

// --- listeners

OSStatus PipeWireAudioHardware::addPropertyListener(AudioObjectID object,
                                                    const PropertyAddress& address,
                                                    QObject* context,
                                                    std::function<void()> listener) {
    const auto aggregate = aggregates_.find(object);
    const bool onDevice =
        aggregate != aggregates_.end() && address.selector == audio::kDeviceFailureStatus;
    if (!onDevice &&
        (object != kAudioObjectSystemObject || (address.selector != audio::kProcessObjectList &&
                                                address.selector != audio::kDefaultOutputDevice))) {
        return audio::kUnknownPropertyError;
    }
    if (!context || !listener) {
        return audio::kParamError;
    }
    // Also without a server: the listener hears when it appears.
    listeners_.push_back(Listener{object, address.selector, context, std::move(listener)});
    if (onDevice && aggregate->second->failure != audio::kNoError) {
        postFailureCheck();
    }
    return audio::kNoError;
}

// Either thread. One check per burst of failures.
void PipeWireAudioHardware::postFailureCheck() {
    calls_->post(kFailureCheck);
}

// A running aggregate device whose pipeline could not be made, or lost a tap sink after it
// streamed, has failed: its listeners hear it once. Main thread.
void PipeWireAudioHardware::reportFailedDevices() {
    std::vector<AudioObjectID> failed;
    if (registry_) {
        PwThreadLoop::Lock lock(*loop_);
        const PipeWireGraph& graph = registry_->graph();
        for (auto& [id, aggregate] : aggregates_) {
            const Pipeline* pipeline = aggregate->pipeline;
            if (aggregate->running == 0 || !pipeline) {
                continue;
            }
            const auto catchNode = pipeline->catchNode();
            const bool sinkGone = pipeline->ready && (!catchNode || !graph.nodes.count(*catchNode));
            if (aggregate->failure == audio::kNoError &&
                (pipeline->failed || (pipeline->filter && pipeline->filter->failed()) ||
                 sinkGone)) {
                aggregate->failure = audio::kUnspecifiedError;
                if (sinkGone) {
                    qCWarning(lkPipeWire)
                        << "a tap on" << pipeline->master() << "lost its sink while it ran";
                }
            }
            if (aggregate->failure != audio::kNoError) {
                failed.push_back(id);
            }
        }
    }
    for (AudioObjectID device : failed) {
        // Copies: a listener may destroy the device, and with it the listeners on it.
        const auto listeners = listeners_;
        for (const Listener& listener : listeners) {
            if (listener.object == device && listener.selector == audio::kDeviceFailureStatus &&
                listener.context && !listener.reported) {
                listener.callback();
            }
        }
        for (Listener& listener : listeners_) {
            if (listener.object == device) {
                listener.reported = true;
            }
        }
    }
}

void PipeWireAudioHardware::onGraphChanged() {
    lastServerEvent_.start();
    retainProcessIds();
    settlePending();
    resolveNewClients();
    advancePipelines();
    reroute();
    loop_->signal();
    // One delivery per burst: later changes ride on the one already posted.
    calls_->post(kDelivery);
}

// --- connection

// A new connection with its registry; false when there is no server to connect to. Loop
// locked.
bool PipeWireAudioHardware::connectRegistry() {
    if (!loop_->connectCore()) {
        return false;
    }
    registry_ = std::make_unique<PwRegistry>(
        *loop_, [this] { onGraphChanged(); },
        [](std::int32_t pid, const QString& binary) {
            return SandboxPid::hostPid(QStringLiteral("/proc"), pid, binary);
        });
    return true;
}

// Connects and asks for the first round trip; continueAttach() follows the answers from a
// short timer, so a server that takes the connection but never answers holds nothing up.
// False when there is nothing to connect to. Main thread.
bool PipeWireAudioHardware::beginAttach() {
    PwThreadLoop::Lock lock(*loop_);
    if (!connectRegistry()) {
        return false;
    }
    attaching_ = true;
    attachStep_ = 0;
    attachSeq_ = loop_->startSync();
    attachStarted_.start();
    attachPoll_.start();
    return true;
}

// Globals, then the info and metadata events that binding them brought, then our clean-up of
// routing a killed run left: connected once all three are answered. Main thread.
void PipeWireAudioHardware::continueAttach() {
    if (!attaching_) {
        attachPoll_.stop();
        return;
    }
    bool done = false;
    {
        PwThreadLoop::Lock lock(*loop_);
        if (!loop_->isConnected() || attachStarted_.elapsed() >= kServerTimeout.count()) {
            // Unanswered: given up below, and tried again after the back-off.
        } else if (!loop_->synced(attachSeq_)) {
            return;
        } else if (++attachStep_ < 3) {
            if (attachStep_ == 2) {
                clearDanglingTargets();
            }
            attachSeq_ = loop_->startSync();
            return;
        } else {
            done = true;
        }
    }
    if (!done) {
        abandonAttach();
        reconnectDelay_ = std::min(reconnectDelay_ * 2, kMaxReconnectDelay);
        scheduleReconnect();
        return;
    }
    attaching_ = false;
    attachPoll_.stop();
    qCInfo(lkPipeWire) << "connected to PipeWire";
    reconnectDelay_ = kFirstReconnectDelay;
    deliverChanges();
}

void PipeWireAudioHardware::abandonAttach() {
    attaching_ = false;
    attachPoll_.stop();
    PwThreadLoop::Lock lock(*loop_);
    registry_.reset();
    loop_->disconnectCore();
}

// The server went away (PipeWire stopped or restarted): whatever we made there went with it.
// The listeners hear that every process and the device are gone, and hear again when the
// server is back, with new ids, so every tap is made afresh.
void PipeWireAudioHardware::onServerLost() {
    if (!registry_) {
        return;
    }
    if (attaching_) {
        // Lost before it was made: the next attempt follows the back-off.
        abandonAttach();
        reconnectDelay_ = std::min(reconnectDelay_ * 2, kMaxReconnectDelay);
        scheduleReconnect();
        return;
    }
    qCWarning(lkPipeWire) << "lost the connection to PipeWire; reconnecting when it is back";
    {
        PwThreadLoop::Lock lock(*loop_);
        dropServerObjects();
        registry_.reset();
        loop_->disconnectCore();
    }
    ids_.retainIf([](const QString&) { return false; });
    bundleOf_.clear();
    listedApps_.clear();
    listed_.clear();
    excludedApps_.clear();
    reconnectDelay_ = kFirstReconnectDelay;
    const bool listChanged = !lastProcesses_.empty();
    const bool deviceChanged = lastDefaultSink_.has_value();
    lastProcesses_.clear();
    lastDefaultSink_.reset();
    noDefault_.invalidate();
    notify(listChanged, deviceChanged);
    scheduleReconnect();
}

// Taps, aggregate devices and routing of ours; their nodes died with the connection. Loop
// locked.
void PipeWireAudioHardware::dropServerObjects() {
    reaper_.stop();
    aggregates_.clear();
    pipelines_.clear();
    taps_.clear();
    moved_.clear();
    pending_.clear();
    announced_.clear();
    newcomers_.clear();
}

void PipeWireAudioHardware::scheduleReconnect() {
    QTimer::singleShot(reconnectDelay_, mainContext_.get(), [this] {
        if (registry_) {
            return;
        }
        if (!beginAttach()) {
            reconnectDelay_ = std::min(reconnectDelay_ * 2, kMaxReconnectDelay);
            scheduleReconnect();
        }
    });
}

// What the PipeWire thread handed over; a lost connection first, as it makes the rest moot.
void PipeWireAudioHardware::runCalls(std::uint32_t calls) {
    if (calls & kServerLost) {
        onServerLost();
    }
    if (calls & kFailureCheck) {
        reportFailedDevices();
    }
    if (calls & kReleaseIdle) {
        releaseIdlePipelines();
    }
    if (calls & kDelivery) {
        deliverChanges();
    }
}

void PipeWireAudioHardware::deliverChanges() {
    if (!isConnected()) {
        return;
    }
    std::vector<std::pair<AudioObjectID, PipeWireGraph::Process>> processes;
    std::optional<QString> defaultSink;
    {
        PwThreadLoop::Lock lock(*loop_);
        const PipeWireGraph& graph = registry_->graph();
        for (const auto& process : graph.processes()) {
            processes.emplace_back(ids_.idFor(kPidKey + QString::number(process.pid)), process);
        }
        defaultSink = graph.defaultSinkName();
        if (defaultSink && !graph.nodeNamed(*defaultSink)) {
            defaultSink.reset();
        }
    }
    const bool listChanged = processes != lastProcesses_;
    // A default sink that goes is followed at once by the session manager's next choice: the
    // listeners hear of that change, not of the moment with none between, which would drop
    // every tap and let the streams play at their own level until the next ones are made.
    if (!defaultSink && lastDefaultSink_) {
        if (!noDefault_.isValid()) {
            noDefault_.start();
            QTimer::singleShot(kNoDefaultGraceMs, mainContext_.get(), [this] { deliverChanges(); });
        }
        if (noDefault_.elapsed() < kNoDefaultGraceMs) {
            defaultSink = lastDefaultSink_;
        }
    } else {
        noDefault_.invalidate();
    }
    const bool deviceChanged = defaultSink != lastDefaultSink_;
    lastProcesses_ = std::move(processes);
    lastDefaultSink_ = defaultSink;
    notify(listChanged, deviceChanged);
    // A tap sink removed under a running device shows only in the graph.
    if (!aggregates_.empty()) {
        reportFailedDevices();
    }
}

void PipeWireAudioHardware::notify(bool listChanged, bool deviceChanged) {
    if (!listChanged && !deviceChanged) {
        return;
    }
    // Copies: a listener may add listeners or destroy its context.
    const auto listeners = listeners_;
    for (const Listener& listener : listeners) {
        const bool wanted = (listChanged && listener.selector == audio::kProcessObjectList) ||
                            (deviceChanged && listener.selector == audio::kDefaultOutputDevice);
        if (wanted && listener.context) {
            listener.callback();
        }
    }
    std::erase_if(listeners_, [](const Listener& l) { return l.context.isNull(); });
}

// --- routing

// target.object holds a serial, target.node a node id: the two spaces overlap, so each is
// compared with its own kind.
bool PipeWireAudioHardware::targetsOurSink(const QString& key,
                                           const PipeWireGraph::MetadataValue& value) const {
    const PipeWireGraph& graph = registry_->graph();
    bool isNumber = false;
    const qulonglong number = value.value.toULongLong(&isNumber);
    if (!isNumber) {
        return value.value.startsWith(kTapPrefix);
    }
    const bool bySerial = key == QLatin1String("target.object");
    return std::any_of(pipelines_.begin(), pipelines_.end(), [&](const auto& pipeline) {
        const auto node = pipeline->catchNode();
        if (!node) {
            return false;
        }
        auto it = graph.nodes.find(*node);
        return bySerial ? (it != graph.nodes.end() && number == it->second.serial)
                        : number == *node;
    });
}

// The real sink a stream belongs on, unless it follows the default: for a stream we moved,
// where it was before. Loop locked.
std::optional<std::uint32_t> PipeWireAudioHardware::homeOf(std::uint32_t stream) const {
    const PipeWireGraph& graph = registry_->graph();
    std::optional<std::uint32_t> home;
    if (auto it = moved_.find(stream); it != moved_.end()) {
        home = it->second.home;
        // A new stream is moved as soon as it appears, and may name the sink it was opened
        // for only a moment later.
        if (!home) {
            home = TapRouting::homeSink(graph, stream, std::nullopt, defaultSinkNode(), kTapPrefix);
        }
    } else {
        std::optional<std::pair<QString, PipeWireGraph::MetadataValue>> user;
        for (const QString& key :
             {QStringLiteral("target.object"), QStringLiteral("target.node")}) {
            auto entry = graph.metadata.find({stream, key});
            if (entry != graph.metadata.end() && !targetsOurSink(key, entry->second)) {
                user.emplace(key, entry->second);
                break;
            }
        }
        home = TapRouting::homeSink(graph, stream, user, defaultSinkNode(), kTapPrefix);
    }
    if (home && !graph.nodes.count(*home)) {
        return std::nullopt;
    }
    return home;
}

std::optional<std::uint32_t> PipeWireAudioHardware::defaultSinkNode() const {
    const PipeWireGraph& graph = registry_->graph();
    const auto name = graph.defaultSinkName();
    return name ? graph.nodeNamed(*name) : std::nullopt;
}

// What the routing rules see of a pipeline, its legs numbered from `first` on; absent while
// its catch sink is not there. Loop locked.
std::optional<TapRouting::Tap> PipeWireAudioHardware::routeOf(const Pipeline& pipeline,
                                                              std::uint32_t first) const {
    const auto catchNode = pipeline.catchNode();
    if (pipeline.legs.empty() || !catchNode || !registry_->graph().nodes.count(*catchNode)) {
        return std::nullopt;
    }
    TapRouting::Tap route{first, pipeline.pids, pipeline.exclusive, pipeline.apps, {}};
    for (std::uint32_t l = 0; l < pipeline.legs.size(); ++l) {
        route.legs.emplace(pipeline.legs[l].node, first + l);
    }
    return route;
}

void PipeWireAudioHardware::writeTarget(std::uint32_t subject, const QString& key, const char* type,
                                        std::optional<QString> value) {
    const QByteArray k = key.toUtf8();
    const QByteArray v = value.value_or(QString()).toUtf8();
    registry_->setMetadata(subject, k.constData(), type, value ? v.constData() : nullptr);
    pending_[{subject, key}] = std::move(value);
}

// Forgets our writes once the metadata shows them.
void PipeWireAudioHardware::settlePending() {
    const auto& metadata = registry_->graph().metadata;
    std::erase_if(pending_, [&](const auto& entry) {
        auto it = metadata.find(entry.first);
        const std::optional<QString> now =
            it == metadata.end() ? std::nullopt : std::optional<QString>(it->second.value);
        return now == entry.second || !registry_->graph().nodes.count(entry.first.first);
    });
}

void PipeWireAudioHardware::reroute() {
    if (!registry_ || !registry_->hasMetadata()) {
        return;
    }
    const PipeWireGraph& graph = registry_->graph();
    const QString key = QStringLiteral("target.object");
    // A stream the user sent to another sink while we held it belongs there now: it is taken
    // back into the tap (into that sink's leg, when the tap has one) and goes there once the
    // tap lets it go.
    for (auto& [node, moved] : moved_) {
        auto entry = graph.metadata.find({node, key});
        if (entry == graph.metadata.end() || pending_.count({node, key}) ||
            targetsOurSink(key, entry->second) || moved.previous == entry->second) {
            continue;
        }
        moved.previous = entry->second;
        moved.home = TapRouting::homeSink(graph, node, std::pair{key, entry->second},
                                          defaultSinkNode(), kTapPrefix);
        moved.sinkNode = 0;
    }
    // Running pipelines first: a stream claimed by a new one and by one given up goes to the
    // new one. The rules place a stream in one leg of one pipeline.
    std::vector<TapRouting::Tap> routes;
    std::vector<std::pair<Pipeline*, std::uint32_t>> legs;  // by place: pipeline and leg
    for (bool owned : {true, false}) {
        for (const auto& pipeline : pipelines_) {
            if (pipeline->owned == owned && pipeline->routing) {
                if (auto route = routeOf(*pipeline, std::uint32_t(legs.size()))) {
                    routes.push_back(std::move(*route));
                    for (std::uint32_t l = 0; l < pipeline->legs.size(); ++l) {
                        legs.emplace_back(pipeline.get(), l);
                    }
                }
            }
        }
    }
    auto placed = TapRouting::wanted(
        graph, routes, ownPid_, kTapPrefix, [this](std::int32_t pid) { return newcomerApp(pid); },
        [this](std::uint32_t stream) { return homeOf(stream); });
    // A stream that refuses to move is left where it plays.
    std::erase_if(placed, [&](const auto& entry) {
        return graph.nodes.at(entry.first).dontReconnect && !moved_.count(entry.first);
    });
    // A stream of a running tap that plays on a sink the tap has no leg for gives the tap that
    // leg, and then goes into it.
    bool grown = false;
    for (const auto& [stream, place] : placed) {
        Pipeline& pipeline = *legs[place].first;
        const auto home = homeOf(stream);
        if (home && pipeline.owned && pipeline.ready &&
            std::none_of(pipeline.legs.begin(), pipeline.legs.end(),
                         [&](const Pipeline::Leg& leg) { return leg.node == *home; })) {
            grown = addLeg(pipeline, *home) || grown;
        }
    }
    if (grown) {
        return reroute();
    }
    // Stream → the catch sink it is sent to.
    std::map<std::uint32_t, std::uint32_t> wanted;
    for (const auto& [stream, place] : placed) {
        wanted.emplace(stream, *legs[place].first->catchNode());
    }
    // What a pipeline still being made will take stays where it is meanwhile (in the tap it
    // is leaving, silent): let go now, it would play on its own sink until that one streams.
    // Only while some pipeline still routes, or takes streams over from ones that have gone:
    // on quitting, none does, and everything goes.
    const bool routing = std::any_of(pipelines_.begin(), pipelines_.end(), [](const auto& p) {
        return p->routing || (p->owned && p->handOver == Pipeline::HandOver::to);
    });
    std::vector<TapRouting::Tap> comingRoutes;
    for (const auto& pipeline : pipelines_) {
        if (routing && pipeline->owned && !pipeline->ready && !pipeline->failed) {
            comingRoutes.push_back(
                TapRouting::Tap{0, pipeline->pids, pipeline->exclusive, pipeline->apps, {}});
        }
    }
    const auto coming =
        comingRoutes.empty()
            ? decltype(wanted){}
            : TapRouting::wanted(graph, comingRoutes, ownPid_, kTapPrefix,
                                 [this](std::int32_t pid) { return newcomerApp(pid); });

    for (auto it = moved_.begin(); it != moved_.end();) {
        auto want = wanted.find(it->first);
        if ((want != wanted.end() && want->second == it->second.sinkNode) ||
            (want == wanted.end() && coming.count(it->first))) {
            if (graph.nodes.count(it->first)) {
                ++it;
                continue;
            }
        }
        if (want == wanted.end() || !graph.nodes.count(it->first)) {
            const auto& previous = it->second.previous;
            if (previous && graph.nodes.count(it->first)) {
                writeTarget(it->first, key, previous->type.toUtf8().constData(), previous->value);
            } else {
                writeTarget(it->first, key, nullptr, std::nullopt);
            }
            it = moved_.erase(it);
        } else {
            ++it;  // moves to another tap below
        }
    }
    for (const auto& [node, sinkNode] : wanted) {
        auto current = moved_.find(node);
        if (current != moved_.end() && current->second.sinkNode == sinkNode) {
            continue;
        }
        Moved moved{sinkNode, std::nullopt, std::nullopt};
        if (current != moved_.end()) {
            moved.previous = current->second.previous;
            moved.home = current->second.home;
        } else {
            auto entry = graph.metadata.find({node, key});
            if (entry != graph.metadata.end() && !targetsOurSink(key, entry->second)) {
                moved.previous = entry->second;
            }
            moved.home = homeOf(node);
        }
        writeTarget(node, key, "Spa:Id", QString::number(graph.nodes.at(sinkNode).serial));
        moved_[node] = moved;
    }
    // Routing the session manager restored into one of our sinks from an earlier run. A
    // stream whose process is not known yet stays there until it is: the session manager
    // restores a tapped app's new streams into its tap, and taking that back before the app
    // is known would play the stream's first milliseconds at full level.
    for (const auto& [where, value] : graph.metadata) {
        const auto& [subject, entryKey] = where;
        if ((entryKey == key || entryKey == QLatin1String("target.node")) &&
            !moved_.count(subject) && !coming.count(subject) && !pending_.count(where) &&
            graph.nodes.count(subject) && targetsOurSink(entryKey, value) &&
            PipeWireGraph::isPlaybackStream(graph.nodes.at(subject)) &&
            graph.pidOf(graph.nodes.at(subject))) {
            writeTarget(subject, entryKey, nullptr, std::nullopt);
        }
    }
    // A stream feeds its leg once the session manager has linked it to the catch sink: not
    // before, while it still plays on its own sink (it would be heard twice), and no longer
    // once it is linked anywhere else. A stream let go above loses its feed in the same step
    // as its move back.
    std::map<Pipeline*, std::set<TapFilter::Feed>> feeds;
    for (const auto& [stream, place] : placed) {
        const auto& [pipeline, leg] = legs[place];
        if (!graph.isLinked(stream, *pipeline->catchNode())) {
            continue;
        }
        for (const auto& [port, channel] : TapRouting::inputsOf(graph, stream)) {
            feeds[pipeline].insert(TapFilter::Feed{
                stream, port, leg * std::uint32_t(TapFilter::kTapChannels) + channel});
        }
    }
    for (const auto& pipeline : pipelines_) {
        if (pipeline->filter) {
            pipeline->filter->feed(pipeline->handOver == Pipeline::HandOver::none
                                       ? feeds[pipeline.get()]
                                       : std::set<TapFilter::Feed>{});
        }
    }
}

void PipeWireAudioHardware::clearDanglingTargets() {
    for (const auto& [subject, key] : registry_->graph().danglingTargets(kTapPrefix)) {
        writeTarget(subject, key, nullptr, std::nullopt);
    }
}

// --- taps

OSStatus PipeWireAudioHardware::createProcessTap(const TapDescription& description,
                                                 AudioObjectID& outTap) {
    outTap = kAudioObjectUnknown;
    if (!isConnected()) {
        return audio::kUnspecifiedError;
    }
    if (description.uuid.isNull()) {
        return audio::kParamError;
    }
    PwThreadLoop::Lock lock(*loop_);
    auto tap = std::make_unique<Tap>();
    tap->uuid = description.uuid;
    tap->exclusive = description.exclusive;
    // A process that exited after the store listed it is no fault of the tap's: the tap has
    // nothing to take by pid then, but still takes the new streams of its app.
    bool exited = false;
    for (AudioObjectID process : description.processes) {
        if (auto pid = processPid(process)) {
            tap->pids.insert(*pid);
            if (auto it = bundleOf_.find(*pid); it != bundleOf_.end() && it->second) {
                tap->apps.insert(*it->second);
            }
        } else if (auto it = listedApps_.find(process); it != listedApps_.end()) {
            exited = true;
            if (it->second.app) {
                tap->apps.insert(*it->second.app);
            }
        }
    }
    if (tap->exclusive) {
        // Only processes the store has seen with streams: one whose stream has ended is in no
        // tap, and says nothing of its app.
        for (const auto& process : registry_->graph().processes()) {
            const auto app = bundleOf_.find(process.pid);
            if (app != bundleOf_.end() && app->second && !tap->pids.count(process.pid) &&
                process.pid != ownPid_ &&
                (listed_.count(process.pid) || announced_.count(process.pid))) {
                tap->taken.insert(*app->second);
            }
        }
    }
    if (!tap->exclusive && tap->pids.empty() && !exited) {
        return audio::kBadObjectError;
    }
    outTap = ids_.idFor(kTapKey + tap->uuid.toString(QUuid::WithoutBraces));
    taps_[outTap] = std::move(tap);
    return audio::kNoError;
}

OSStatus PipeWireAudioHardware::destroyProcessTap(AudioObjectID tapId) {
    auto it = taps_.find(tapId);
    if (it == taps_.end()) {
        return audio::kBadObjectError;
    }
    PwThreadLoop::Lock lock(*loop_);
    for (auto& [id, aggregate] : aggregates_) {
        if (aggregate->tap == tapId) {
            stopAggregate(*aggregate);
        }
    }
    taps_.erase(it);
    ids_.remove(ids_.keyOf(tapId).value_or(QString()));
    return audio::kNoError;
}

// The streams a tap would take now. One that cannot be moved fails a per-source tap before
// anything changes; the global tap leaves it where it plays and takes the rest. Loop locked.
OSStatus PipeWireAudioHardware::streamsToMove(const Tap& tap, std::uint32_t tapNode,
                                              std::set<std::uint32_t>& out) const {
    const PipeWireGraph& graph = registry_->graph();
    std::vector<TapRouting::Tap> routes{TapRouting::Tap{tapNode, tap.pids, tap.exclusive, {}, {}}};
    for (const auto& [node, sink] : TapRouting::wanted(graph, routes, ownPid_, kTapPrefix)) {
        // A stream we already moved stays movable, even when it asks not to be.
        if (PipeWireGraph::isUnmovable(graph.nodes.at(node)) && !moved_.count(node)) {
            if (tap.exclusive) {
                continue;
            }
            return audio::kStreamUnmovableError;
        }
        out.insert(node);
    }
    return audio::kNoError;
}

// --- aggregate devices and IO procs

OSStatus PipeWireAudioHardware::createAggregateDevice(const QVariantMap& description,
                                                      AudioObjectID& outDevice) {
    outDevice = kAudioObjectUnknown;
    if (!isConnected()) {
        return audio::kUnspecifiedError;
    }
    const QString master = description.value(QStringLiteral("master")).toString();
    const QString uid = description.value(QStringLiteral("uid")).toString();
    const QVariantList taps = description.value(QStringLiteral("taps")).toList();
    if (master.isEmpty() || uid.isEmpty() || taps.size() != 1) {
        return audio::kParamError;
    }
    const QUuid tapUuid(taps.first().toMap().value(QStringLiteral("uid")).toString());
    AudioObjectID tapId = kAudioObjectUnknown;
    for (const auto& [id, tap] : taps_) {
        if (tap->uuid == tapUuid) {
            tapId = id;
        }
    }
    if (tapId == kAudioObjectUnknown) {
        return audio::kBadObjectError;
    }
    PwThreadLoop::Lock lock(*loop_);
    if (!registry_->graph().nodeNamed(master)) {
        return audio::kBadDeviceError;
    }
    const QString key = kAggregateKey + uid;
    if (ids_.find(key)) {
        return audio::kIllegalOperationError;
    }
    auto aggregate = std::make_unique<Aggregate>();
    aggregate->tap = tapId;
    aggregate->master = master;
    outDevice = ids_.idFor(key);
    aggregates_[outDevice] = std::move(aggregate);
    return audio::kNoError;
}

OSStatus PipeWireAudioHardware::destroyAggregateDevice(AudioObjectID device) {
    auto it = aggregates_.find(device);
    if (it == aggregates_.end()) {
        return audio::kBadDeviceError;
    }
    PwThreadLoop::Lock lock(*loop_);
    stopAggregate(*it->second);
    aggregates_.erase(it);
    ids_.remove(ids_.keyOf(device).value_or(QString()));
    std::erase_if(listeners_, [&](const Listener& l) { return l.object == device; });
    return audio::kNoError;
}

OSStatus PipeWireAudioHardware::createIOProcID(AudioObjectID device, const IOQueue&, IOBlock block,
                                               IOProcID& outProc) {
    outProc = 0;
    auto it = aggregates_.find(device);
    if (it == aggregates_.end()) {
        return audio::kBadDeviceError;
    }
    if (!block) {
        return audio::kParamError;
    }
    outProc = nextProc_++;
    it->second->procs[outProc] = std::move(block);
    return audio::kNoError;
}

OSStatus PipeWireAudioHardware::destroyIOProcID(AudioObjectID device, IOProcID proc) {
    const OSStatus status = deviceStop(device, proc);
    if (status == audio::kNoError) {
        aggregates_.at(device)->procs.erase(proc);
    }
    return status;
}

// The apps whose newcomers a pipeline claims (per-source) or leaves out (global). The global
// tap is told only of processes that run: an app it left out stays left out while none of its
// processes runs, also in a pipeline made anew, until the store gives it one of them.
std::set<QString> PipeWireAudioHardware::claimedApps(const Tap& tap) {
    if (!tap.exclusive) {
        return tap.apps;
    }
    std::set<QString> apps = tap.apps;
    std::set_difference(excludedApps_.begin(), excludedApps_.end(), tap.taken.begin(),
                        tap.taken.end(), std::inserter(apps, apps.end()));
    excludedApps_ = apps;
    return apps;
}

// Whether a tap of these sources follows on from a pipeline: the global tap follows the global
// tap; a per-source one shares a process, or an app, whose newcomers wait in the pipeline.
bool PipeWireAudioHardware::sharesSources(bool exclusive, const std::set<std::int32_t>& pids,
                                          const std::set<QString>& apps, const Pipeline& pipeline) {
    return pipeline.exclusive == exclusive &&
           (exclusive ||
            std::any_of(pids.begin(), pids.end(),
                        [&](std::int32_t pid) { return pipeline.pids.count(pid) > 0; }) ||
            std::any_of(apps.begin(), apps.end(),
                        [&](const QString& app) { return pipeline.apps.count(app) > 0; }));
}

// A pipeline given up on the same output device, for the same kind of tap, that plays into
// every sink the tap's streams belong on: preferably one that already holds some of the tap's
// streams, so they stay where they are. Loop locked.
PipeWireAudioHardware::Pipeline* PipeWireAudioHardware::idlePipeline(
    const Tap& tap, const QString& master, const std::set<std::uint32_t>& homes) {
    const PipeWireGraph& graph = registry_->graph();
    Pipeline* best = nullptr;
    bool bestShares = false;
    for (auto& pipeline : pipelines_) {
        if (pipeline->owned || pipeline->exclusive != tap.exclusive || pipeline->legs.empty() ||
            pipeline->master() != master || pipeline->failed ||
            pipeline->handOver != Pipeline::HandOver::none ||
            (pipeline->filter && pipeline->filter->failed())) {
            continue;
        }
        // One still being made is as good: it routes once it streams.
        const auto catchNode = pipeline->catchNode();
        const bool whole = (!pipeline->ready || (catchNode && graph.nodes.count(*catchNode))) &&
                           std::all_of(pipeline->legs.begin(), pipeline->legs.end(),
                                       [&](const Pipeline::Leg& leg) {
                                           return graph.nodeNamed(leg.name) == leg.node;
                                       });
        const bool servesHomes = std::all_of(homes.begin(), homes.end(), [&](std::uint32_t home) {
            return std::any_of(pipeline->legs.begin(), pipeline->legs.end(),
                               [&](const Pipeline::Leg& leg) { return leg.node == home; });
        });
        if (!whole || !servesHomes) {
            continue;
        }
        const bool shares = sharesSources(tap.exclusive, tap.pids, tap.apps, *pipeline);
        if (!best || (shares && !bestShares)) {
            best = pipeline.get();
            bestShares = shares;
        }
    }
    return best;
}

// The real sinks other than the default that these streams belong on. Loop locked.
std::set<std::uint32_t> PipeWireAudioHardware::homesOf(
    const std::set<std::uint32_t>& streams) const {
    std::set<std::uint32_t> out;
    for (std::uint32_t stream : streams) {
        if (const auto home = homeOf(stream)) {
            out.insert(*home);
        }
    }
    return out;
}

OSStatus PipeWireAudioHardware::deviceStart(AudioObjectID device, IOProcID proc) {
    auto it = aggregates_.find(device);
    if (it == aggregates_.end()) {
        return audio::kBadDeviceError;
    }
    Aggregate& aggregate = *it->second;
    auto block = aggregate.procs.find(proc);
    if (block == aggregate.procs.end()) {
        return audio::kIllegalOperationError;
    }
    if (aggregate.running == proc) {
        return audio::kNoError;
    }
    if (aggregate.running != 0) {
        return audio::kIllegalOperationError;  // one IO proc at a time
    }
    auto tapIt = taps_.find(aggregate.tap);
    if (tapIt == taps_.end() || !isConnected()) {
        return audio::kBadObjectError;
    }
    const Tap& tap = *tapIt->second;
    PwThreadLoop::Lock lock(*loop_);
    const PipeWireGraph& graph = registry_->graph();
    const auto masterNode = graph.nodeNamed(aggregate.master);
    if (!masterNode) {
        return audio::kBadDeviceError;
    }

    // A stream of the tap's that cannot be moved fails a per-source tap before anything
    // changes; the global tap leaves it out. The routing rules are asked with a stand-in sink:
    // which streams would this tap take now?
    std::set<std::uint32_t> probe;
    if (const OSStatus status = streamsToMove(tap, 0, probe); status != audio::kNoError) {
        return status;
    }

    // Streams that belong on another sink than the output device get a leg of their own.
    std::set<std::uint32_t> homes = homesOf(probe);
    homes.erase(*masterNode);

    // The quick way: take over a pipeline a replaced tap just gave up. Its streams never
    // leave the tap sink, so the row is never heard at its own level in between.
    if (Pipeline* pipeline = idlePipeline(tap, aggregate.master, homes)) {
        pipeline->owned = true;
        pipeline->pids = tap.pids;
        pipeline->apps = claimedApps(tap);
        pipeline->block = &block->second;
        if (pipeline->filter) {
            pipeline->filter->setBlock(pipeline->block);
        }
        // One still being made routes its streams once it streams.
        pipeline->routing = pipeline->ready;
        reroute();
        qCDebug(lkPipeWire) << "tap" << pipeline->master() << pipeline->legs.size()
                            << "legs taken over";
        aggregate.pipeline = pipeline;
        aggregate.running = proc;
        return audio::kNoError;
    }

    if (!serverAnswers()) {
        return audio::kUnspecifiedError;
    }
    std::vector<std::pair<QString, std::uint32_t>> targets{{aggregate.master, *masterNode}};
    for (std::uint32_t home : homes) {
        targets.emplace_back(graph.nodes.at(home).name, home);
    }
    // Known as ours from the start, so routing rules see its sinks as our own.
    pipelines_.push_back(std::make_unique<Pipeline>());
    Pipeline& pipeline = *pipelines_.back();
    pipeline.exclusive = tap.exclusive;
    pipeline.pids = tap.pids;
    pipeline.apps = claimedApps(tap);
    pipeline.owned = true;
    const auto fail = [&](OSStatus status) {
        destroyPipeline(pipeline);
        return status;
    };
    for (const auto& [name, node] : targets) {
        pipeline.legs.push_back(Pipeline::Leg{name, node});
    }
    // One catch sink for every tap: made with the first, gone with the last. One the server
    // refused or removed is left to the taps that had it.
    pipeline.catcher = catchSink_.lock();
    const bool lost = pipeline.catcher && pipeline.catcher->nodeId() &&
                      !graph.nodes.count(*pipeline.catcher->nodeId()) &&
                      std::any_of(pipelines_.begin(), pipelines_.end(), [&](const auto& p) {
                          return p->ready && p->catcher == pipeline.catcher;
                      });
    if (!pipeline.catcher || pipeline.catcher->failed() || lost) {
        pipeline.catcher = std::make_shared<TapSink>(*loop_, kCatchName);
        pipeline.catcher->setOnChange([this] { advancePipelines(); });
        catchSink_ = pipeline.catcher;
    }
    beginHandOver(pipeline);
    scheduleHandOverStep();
    // The rest follows as the server answers (advancePipeline); the main thread does not
    // wait. The streams move once the filter streams.
    pipeline.block = &block->second;
    pipeline.made.start();
    advancePipeline(pipeline);
    if (pipeline.failed) {
        return fail(audio::kUnspecifiedError);
    }
    if (!reaper_.isActive()) {
        reaper_.start();
    }
    qCDebug(lkPipeWire) << "tap on" << pipeline.master() << "with" << pipeline.legs.size()
                        << "legs under way";
    aggregate.pipeline = &pipeline;
    aggregate.running = proc;
    return audio::kNoError;
}

void PipeWireAudioHardware::advancePipelines() {
    for (auto& pipeline : pipelines_) {
        advancePipeline(*pipeline);
    }
}

// One step further, as far as the server has answered: the filter once every tap sink is
// bound, its links once the server shows its ports and the sinks' monitors (the session
// manager sets those up a little after a sink appears), the streams once it streams. Either
// thread, loop locked; never destroys anything.
void PipeWireAudioHardware::advancePipeline(Pipeline& pipeline) {
    if (pipeline.ready || pipeline.failed || !registry_) {
        return;
    }
    const PipeWireGraph& graph = registry_->graph();
    if (pipeline.catcher->failed()) {
        return failPipeline(pipeline, "the server refused its catch sink");
    }
    const auto catchNode = pipeline.catchNode();
    // The catch sink shares the filter node's group, so the server schedules it as soon as the
    // node runs: not before the session manager has configured it, which gives it its ports.
    if (!catchNode || !graph.nodes.count(*catchNode) || graph.nodes.at(*catchNode).serial == 0 ||
        graph.audioPorts(*catchNode, false).empty()) {
        return;
    }
    if (!pipeline.filter) {
        TapFilter::Config config;
        for (const auto& leg : pipeline.legs) {
            TapFilter::Leg out;
            out.sinkNode = leg.node;
            out.sinkPorts = graph.nodes.count(leg.node) ? graph.audioPorts(leg.node, false)
                                                        : decltype(out.sinkPorts){};
            if (out.sinkPorts.empty()) {
                return failPipeline(pipeline, "its output device has gone");
            }
            config.legs.push_back(std::move(out));
        }
        const PipeWireGraph::Node& master = graph.nodes.at(pipeline.legs.front().node);
        config.deviceInputs = master.mediaClass.startsWith(QLatin1String("Audio/Duplex"))
                                  ? std::max(master.channels, 1)
                                  : 0;
        // Every tap runs in the one node: a node that failed is left to the taps in it.
        std::shared_ptr<TapNode> node = tapNode_.lock();
        if (!node || node->failed()) {
            node = std::make_shared<TapNode>(*loop_);
            tapNode_ = node;
            // Told of changes only once connecting is over: it reports its first state at once.
            if (!node->connect()) {
                return failPipeline(pipeline, "the server refused its filter");
            }
            node->setOnChange([this] { advancePipelines(); });
            node->setPortUnlinked([this](std::uint32_t id, const QByteArray& port) {
                return registry_ && registry_->graph().isUnlinkedPort(id, QString::fromUtf8(port));
            });
        }
        pipeline.filter = std::make_unique<TapFilter>(std::move(node), std::move(config));
        pipeline.filter->setOnChange([this] { advancePipelines(); });
        pipeline.filter->setBlock(pipeline.block);
        if (!pipeline.filter->connect()) {
            return failPipeline(pipeline, "the server refused its filter");
        }
    }
    TapFilter& filter = *pipeline.filter;
    if (filter.failed()) {
        return failPipeline(pipeline, "the server stopped its filter");
    }
    if (!pipeline.linked) {
        if (!filter.nodeId()) {
            return;
        }
        // In a hand-over its outputs join the graph only a while after the pipelines it
        // takes over from have gone.
        if (pipeline.handOver == Pipeline::HandOver::to &&
            (!pipeline.stepped.isValid() || pipeline.stepped.elapsed() < kSettleMs)) {
            return;
        }
        // Our own ports need no wait: the server made them before it reads the links, which
        // follow on the same connection.
        pipeline.linked = true;
        if (pipeline.handOver == Pipeline::HandOver::to) {
            pipeline.made.start();  // the server's part starts now
        }
        if (!filter.link()) {
            return failPipeline(pipeline, "the server refused its links");
        }
    }
    // The node runs only with a sink that does: on running sinks the pipeline waits for it, so
    // that a playing stream moves without a gap; on sinks at rest there is nothing to lose.
    const auto running = [&](const Pipeline::Leg& leg) {
        const auto it = graph.nodes.find(leg.node);
        return it != graph.nodes.end() && it->second.isRunning();
    };
    if (!filter.isStreaming() &&
        !(filter.isLinked() && std::none_of(pipeline.legs.begin(), pipeline.legs.end(), running))) {
        return;
    }
    pipeline.ready = true;
    const bool settling = pipeline.handOver == Pipeline::HandOver::to;
    if (settling) {
        pipeline.stepped.start();  // it feeds once its outputs have settled
    }
    qCDebug(lkPipeWire) << "tap on" << pipeline.master() << "streams after"
                        << pipeline.made.elapsed() << "ms";
    if (pipeline.owned) {
        pipeline.routing = true;
        reroute();
    }
    // What it took over from pipelines given up is its now; the rest of theirs can go. A
    // hand-over's next step is timed from the main thread.
    if (settling || std::any_of(pipelines_.begin(), pipelines_.end(),
                                [](const auto& p) { return !p->owned && p->routing; })) {
        calls_->post(kReleaseIdle);
    }
}

// A new pipeline takes streams from pipelines on another output device one graph change at a
// time: the old ones stop feeding, go (their outputs leave the graph), then the new one links
// its outputs and, once those are in, feeds. Changing a native player's links in the same moment
// the server moves it to another driver can stall it for good (libpipewire 0.3.65), and while our
// node plays into both devices the server may pick either as the driver at every change.
// A pulse client's stream runs in pipewire-pulse, which does not stall: with only those in
// our catch sink the streams move in one step, without the silence the steps take. Loop
// locked.
void PipeWireAudioHardware::beginHandOver(Pipeline& next) {
    const auto catchNode = next.catchNode();
    if (!catchNode || !registry_->graph().hasNativeStreamInto(*catchNode)) {
        return;
    }
    for (auto& pipeline : pipelines_) {
        if (pipeline.get() != &next && pipeline->routing && !pipeline->legs.empty() &&
            pipeline->master() != next.master() &&
            sharesSources(next.exclusive, next.pids, next.apps, *pipeline)) {
            pipeline->handOver = Pipeline::HandOver::from;
            pipeline->stepped.start();
            next.handOver = Pipeline::HandOver::to;
        }
    }
    if (next.handOver == Pipeline::HandOver::to) {
        reroute();
    }
}

// The hand-over steps that have settled; true when one took a pipeline down. Main thread,
// loop locked.
bool PipeWireAudioHardware::handOverSteps() {
    using HandOver = Pipeline::HandOver;
    bool changed = false;
    for (auto& pipeline : pipelines_) {
        if (pipeline->handOver == HandOver::from && pipeline->owned &&
            pipeline->stepped.elapsed() >= kSettleMs) {
            pipeline->handOver = HandOver::none;  // still running: its tap wants it back
            changed = true;
        }
    }
    // One a turn, as the idle ones below.
    const auto gone = std::find_if(pipelines_.begin(), pipelines_.end(), [](const auto& p) {
        return p->handOver == HandOver::from && !p->owned && p->stepped.elapsed() >= kSettleMs;
    });
    const bool destroyed = gone != pipelines_.end();
    if (destroyed) {
        destroyPipeline(**gone);
    }
    const bool fromLeft = std::any_of(pipelines_.begin(), pipelines_.end(),
                                      [](const auto& p) { return p->handOver == HandOver::from; });
    bool linkDue = false;
    for (auto& pipeline : pipelines_) {
        if (pipeline->handOver != HandOver::to || fromLeft) {
            continue;
        }
        if (pipeline->failed || (pipeline->ready && pipeline->stepped.elapsed() >= kSettleMs)) {
            pipeline->handOver = HandOver::none;
            changed = true;
        } else if (!pipeline->linked) {
            if (!pipeline->stepped.isValid()) {
                pipeline->stepped.start();  // since the last of its predecessors went
            }
            linkDue = linkDue || pipeline->stepped.elapsed() >= kSettleMs;
        }
    }
    if (changed) {
        reroute();
    }
    if (linkDue) {
        advancePipelines();
    }
    return destroyed;
}

// A leg into `sink` for a running pipeline, in one swap of the filter's plan; false when the
// sink has no ports or the node none to give. Loop locked.
bool PipeWireAudioHardware::addLeg(Pipeline& pipeline, std::uint32_t sink) {
    const PipeWireGraph& graph = registry_->graph();
    auto ports = graph.audioPorts(sink, false);
    if (!pipeline.filter || ports.empty()) {
        return false;
    }
    auto next = pipeline.filter->withLeg(TapFilter::Leg{sink, std::move(ports)});
    if (!next) {
        return false;
    }
    pipeline.filter = std::move(next);
    pipeline.legs.push_back(Pipeline::Leg{graph.nodes.at(sink).name, sink});
    qCDebug(lkPipeWire) << "tap on" << pipeline.master() << "grew a leg to"
                        << pipeline.legs.back().name;
    if (!pipeline.filter->link(pipeline.legs.size() - 1)) {
        failPipeline(pipeline, "the server refused its links");
    }
    return true;
}

// Its streams stay where they play; the pipeline goes once its device stops. Loop locked.
void PipeWireAudioHardware::failPipeline(Pipeline& pipeline, const char* why) {
    pipeline.failed = true;
    postFailureCheck();
    qCWarning(lkPipeWire) << "a tap on" << pipeline.master() << "could not be made:" << why;
}

OSStatus PipeWireAudioHardware::deviceStop(AudioObjectID device, IOProcID proc) {
    auto it = aggregates_.find(device);
    if (it == aggregates_.end()) {
        return audio::kBadDeviceError;
    }
    Aggregate& aggregate = *it->second;
    if (!aggregate.procs.count(proc)) {
        return audio::kIllegalOperationError;
    }
    if (aggregate.running == proc) {
        PwThreadLoop::Lock lock(*loop_);
        stopAggregate(aggregate);
    }
    return audio::kNoError;
}

std::optional<float> PipeWireAudioHardware::outputLevel(AudioObjectID process) const {
    PwThreadLoop::Lock lock(*loop_);
    const auto pid = processPid(process);
    if (!pid) {
        return std::nullopt;
    }
    for (const auto& [id, aggregate] : aggregates_) {
        const Pipeline* pipeline = aggregate->pipeline;
        if (pipeline && pipeline->filter && !pipeline->exclusive && pipeline->pids.count(*pid)) {
            return pipeline->filter->outputLevel();
        }
    }
    return std::nullopt;
}

QString PipeWireAudioHardware::leftovers() const {
    std::size_t moved = 0;
    if (registry_) {
        PwThreadLoop::Lock lock(*loop_);
        moved = moved_.size();
    }
    std::set<const TapSink*> sinks;
    for (const auto& pipeline : pipelines_) {
        sinks.insert(pipeline->catcher.get());
    }
    return QStringLiteral("%1 catch sinks, %2 aggregate devices, %3 moved streams")
        .arg(sinks.size())
        .arg(aggregates_.size())
        .arg(moved);
}

// One short round trip, not repeated for a while after it went unanswered, nor right after
// it was answered (taps started together share one). Loop locked.
bool PipeWireAudioHardware::serverAnswers() {
    if (silentSince_.isValid() && silentSince_.elapsed() < kSilenceMemoryMs) {
        return false;
    }
    if (answeredAt_.isValid() && answeredAt_.elapsed() < kAnswerMemoryMs) {
        return true;
    }
    // A busy server (or our own busy process) may miss the round trip while its events still
    // flow; only one that has said nothing at all for as long is taken as gone quiet.
    if (!loop_->sync(kPingTimeout) &&
        (!lastServerEvent_.isValid() || lastServerEvent_.elapsed() >= kPingTimeout.count())) {
        silentSince_.start();
        answeredAt_.invalidate();
        return false;
    }
    silentSince_.invalidate();
    answeredAt_.start();
    return true;
}

// Gives the aggregate device's pipeline up without a wait: the IO block stops (the filter
// plays silence from the next cycle on) and the streams stay in the tap sink, so a tap that
// replaces this one in the same turn of the event loop takes the pipeline over with nothing
// heard in between. Loop locked.
void PipeWireAudioHardware::stopAggregate(Aggregate& aggregate) {
    if (aggregate.running == 0) {
        return;
    }
    if (Pipeline* pipeline = aggregate.pipeline) {
        if (pipeline->filter) {
            pipeline->filter->setBlock(nullptr);
        }
        pipeline->block = nullptr;
        pipeline->owned = false;
        pipeline->idle.start();
        QTimer::singleShot(0, mainContext_.get(), [this] { releaseIdlePipelines(); });
        if (!reaper_.isActive()) {
            reaper_.start();
        }
    }
    aggregate.pipeline = nullptr;
    aggregate.running = 0;
}

// Pipelines nobody took over let their streams go back where they belong, and after a while
// go themselves. Main thread.
void PipeWireAudioHardware::releaseIdlePipelines() {
    if (!registry_) {
        return;
    }
    PwThreadLoop::Lock lock(*loop_);
    for (auto& pipeline : pipelines_) {
        const bool waiting = pipeline->handOver == Pipeline::HandOver::to && !pipeline->linked;
        if (!pipeline->ready && !pipeline->failed && !waiting && pipeline->made.isValid() &&
            pipeline->made.elapsed() >= kServerTimeout.count()) {
            failPipeline(*pipeline, "the server did not finish it in time");
        }
    }
    const bool handedOver = handOverSteps();
    // A pipeline still being made for the same sources (on another output device) takes the
    // streams over once it streams: until then they stay in this one, silent, since letting
    // them go just before would play them on their own sink for a moment.
    const auto successorUnderWay = [&](const Pipeline& given) {
        return std::any_of(pipelines_.begin(), pipelines_.end(), [&](const auto& next) {
            return next->owned && !next->ready && !next->failed &&
                   sharesSources(next->exclusive, next->pids, next->apps, given);
        });
    };
    bool released = false;
    for (auto& pipeline : pipelines_) {
        if (!pipeline->owned && pipeline->routing && !successorUnderWay(*pipeline)) {
            pipeline->routing = false;
            pipeline->free.start();
            released = true;
            qCDebug(lkPipeWire) << "tap on" << pipeline->legs.size() << "sinks lets its streams go";
        }
    }
    if (released) {
        reroute();
    }
    std::vector<Pipeline*> expired;
    for (auto& pipeline : pipelines_) {
        if (!pipeline->owned && !pipeline->routing && pipeline->idle.isValid() &&
            (pipeline->idle.elapsed() >= kLingerMs || pipeline->failed ||
             (pipeline->filter && pipeline->filter->failed()))) {
            expired.push_back(pipeline.get());
        }
    }
    // One a turn: taking a filter down waits on our own data thread, and ten at once would
    // hold the main thread for a frame.
    if (!expired.empty() && !handedOver) {
        destroyPipeline(*expired.front());
        if (expired.size() > 1) {
            QTimer::singleShot(0, mainContext_.get(), [this] { releaseIdlePipelines(); });
        }
    }
    if (std::none_of(pipelines_.begin(), pipelines_.end(), [](const auto& p) {
            return !p->owned || (!p->ready && !p->failed) ||
                   p->handOver != Pipeline::HandOver::none;
        })) {
        reaper_.stop();
    }
    scheduleHandOverStep();
}

// Each step of a hand-over is due a settling time after the last, far sooner than the reaper's
// next tick: the streams are silent until the last. A step that waits on the server instead is
// taken as it answers. Main thread, loop locked.
void PipeWireAudioHardware::scheduleHandOverStep() {
    std::optional<qint64> due;
    for (const auto& pipeline : pipelines_) {
        if (pipeline->handOver != Pipeline::HandOver::none && pipeline->stepped.isValid()) {
            const qint64 left = kSettleMs - pipeline->stepped.elapsed();
            if (left > 0 && (!due || left < *due)) {
                due = left;
            }
        }
    }
    if (due && (!handOverStep_.isActive() || handOverStep_.remainingTime() > *due)) {
        handOverStep_.start(int(*due));
    }
}

// Loop locked. The filter goes first, quiesced before its links.
void PipeWireAudioHardware::destroyPipeline(Pipeline& pipeline) {
    qCDebug(lkPipeWire) << "tap on" << pipeline.legs.size() << "sinks removed";
    if (pipeline.filter) {
        pipeline.filter->quiesce();
    }
    if (pipeline.routing) {
        pipeline.routing = false;
        reroute();
    }
    pipeline.filter.reset();
    pipeline.legs.clear();
    std::erase_if(pipelines_, [&](const auto& p) { return p.get() == &pipeline; });
}

}  // namespace lk
