/*
 * Simulates an audio system in memory: processes, devices, taps, aggregate devices and IO procs
 * sit in containers guarded by one recursive mutex. Property and lifecycle calls first look for an
 * injected failure, then act on those containers and append a Call with the resulting status to
 * the record. To hear a tap, a caller creates it, creates an aggregate that names it by UUID,
 * registers an IO proc on the aggregate and starts that proc. Audio then runs from a caller's
 * samples or the processes' tones through the aggregate's input buffers into the running procs,
 * either one cycle at a time with pump() or continuously on the real-time thread.
 */
#include "platform/sim/SimAudioHardware.h"

#include <pthread.h>
#include <QMetaObject>
#include <QUuid>
#include <QVariantList>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

namespace lk {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Owns an AudioBufferList and its sample memory.
class BufferSet {
public:
    // Builds a fresh, silent set of buffers and replaces the previous one. The list holds raw
    // pointers into samples_, so resizing one of those vectors outside this method would leave the
    // list pointing at old memory.
    void layout(const QList<std::uint32_t>& channels, std::uint32_t frames) {
        const auto n = std::uint32_t(channels.size());
        // 64-bit words give the list the alignment its pointers need, and the extra word covers
        // the remainder lost in the division: 44 bytes need 44 / 8 + 1 = 6 words.
        words_.assign(bufferListSize(n) / sizeof(std::uint64_t) + 1, 0);
        samples_.resize(std::size_t(n));
        auto* list = new (words_.data()) AudioBufferList{};
        list->numberBuffers = n;
        for (std::uint32_t i = 0; i < n; ++i) {
            // Samples are interleaved within a buffer, so 2 channels of 512 frames take 1024
            // floats, or 4096 bytes. A buffer without samples gets a null data pointer.
            samples_[i].assign(std::size_t(channels[qsizetype(i)]) * frames, 0.0f);
            list->buffers[i] = AudioBuffer{channels[qsizetype(i)],
                                           std::uint32_t(samples_[i].size() * sizeof(float)),
                                           samples_[i].empty() ? nullptr : samples_[i].data()};
        }
    }
    AudioBufferList& list() { return *reinterpret_cast<AudioBufferList*>(words_.data()); }
    std::vector<float>& samples(std::size_t buffer) { return samples_[buffer]; }
    std::size_t count() const { return samples_.size(); }

private:
    std::vector<std::uint64_t> words_;
    std::vector<std::vector<float>> samples_;
};

// Writes a buffer list as property bytes. Only the buffer count and the channel counts are filled
// in; sizes and data pointers stay zero, because a stream configuration describes a layout and
// carries no audio.
QByteArray encodeStreams(const QList<std::uint32_t>& channels) {
    const auto n = std::uint32_t(channels.size());
    QByteArray bytes(qsizetype(bufferListSize(n)), '\0');
    std::memcpy(bytes.data() + offsetof(AudioBufferList, numberBuffers), &n, sizeof n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t c = channels[qsizetype(i)];
        std::memcpy(bytes.data() + offsetof(AudioBufferList, buffers) + i * sizeof(AudioBuffer) +
                        offsetof(AudioBuffer, numberChannels),
                    &c, sizeof c);
    }
    return bytes;
}

// Copies the value's bytes in native order, so the type passed decides the property's size. Flags
// are cast to a 32-bit integer before they come here, which matches the 4 bytes that
// getPropertyDataSize reports for them.
template <typename T>
QByteArray encode(T value) {
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

float rms(const std::vector<float>& samples) {
    // An empty buffer counts as silence, which also avoids dividing by zero. Otherwise the samples
    // 0.5 and -0.5 sum to 0.5 when squared, average to 0.25 and give a level of 0.5.
    if (samples.empty()) {
        return 0.0f;
    }
    double sum = 0;
    for (float s : samples) {
        sum += double(s) * s;
    }
    return float(std::sqrt(sum / double(samples.size())));
}

SimAudioHardware::Call makeCall(SimAudioHardware::Op op, AudioObjectID object = 0,
                                const PropertyAddress& address = {}) {
    // The status keeps the value Call starts with; the methods below overwrite it only when they
    // refuse a request.
    SimAudioHardware::Call call;
    call.op = op;
    call.object = object;
    call.address = address;
    return call;
}

}  // namespace

// The buffers of one aggregate device's cycle on the real-time thread.
struct SimAudioHardware::Cycle {
    BufferSet input;
    BufferSet output;
};

SimAudioHardware::SimAudioHardware() = default;

SimAudioHardware::~SimAudioHardware() {
    // The thread uses this object's members, so it has to be joined before they are destroyed;
    // destroying a std::thread that is still joinable would also end the program.
    stopRealtime();
}

// --- The simulated system ---

AudioObjectID SimAudioHardware::addProcess(const Process& process) {
    AudioObjectID id;
    {
        Lock lock(mutex_);
        // Processes, devices, taps and aggregates all draw on this one counter, so an id stands
        // for one object at most. The property getters rely on that when they try one container
        // after another.
        id = nextObject_++;
        processes_.push_back(ProcessEntry{id, process});
    }
    notifyProcessListChanged();
    return id;
}

AudioObjectID SimAudioHardware::addProcess(std::int32_t pid, std::optional<QString> bundleID,
                                           bool isPlaying, bool isUsingInput) {
    Process p;
    p.pid = pid;
    p.bundleID = std::move(bundleID);
    p.isPlaying = isPlaying;
    p.isUsingInput = isUsingInput;
    return addProcess(p);
}

// Listeners on the process and tap descriptions that mention it are left as they are. The list
// notification goes out even if the id was unknown.
void SimAudioHardware::removeProcess(AudioObjectID process) {
    {
        Lock lock(mutex_);
        std::erase_if(processes_, [&](const ProcessEntry& p) { return p.id == process; });
    }
    notifyProcessListChanged();
}

void SimAudioHardware::setPlaying(AudioObjectID process, bool playing) {
    setFlag(process, &Process::isPlaying, playing, audio::kProcessIsRunningOutput);
}

void SimAudioHardware::setUsingInput(AudioObjectID process, bool usingInput) {
    setFlag(process, &Process::isUsingInput, usingInput, audio::kProcessIsRunningInput);
}

void SimAudioHardware::setPinned(AudioObjectID process, bool pinned) {
    setFlag(process, &Process::isPinned, pinned, audio::kProcessIsPinned);
}

// Pairs a Process flag with the selector that announces it. An unknown process or an unchanged
// value sends nothing, so setting the same flag to true twice in a row notifies once.
void SimAudioHardware::setFlag(AudioObjectID process, bool Process::*flag, bool value,
                               std::uint32_t selector) {
    {
        Lock lock(mutex_);
        ProcessEntry* p = findProcess(process);
        if (!p || p->process.*flag == value) {
            return;
        }
        p->process.*flag = value;
    }
    notify(process, selector);
}

std::optional<SimAudioHardware::Process> SimAudioHardware::process(AudioObjectID process) const {
    Lock lock(mutex_);
    const ProcessEntry* p = findProcess(process);
    // Returns a copy, because a pointer into processes_ could not be used once the lock is
    // released.
    return p ? std::optional(p->process) : std::nullopt;
}

QList<AudioObjectID> SimAudioHardware::processObjects() const {
    Lock lock(mutex_);
    QList<AudioObjectID> ids;
    for (const ProcessEntry& p : processes_) {
        ids.append(p.id);
    }
    return ids;
}

// Adding a device sends no notification; listeners hear of a device change only through the
// default output device.
AudioObjectID SimAudioHardware::addDevice(const Device& device) {
    Lock lock(mutex_);
    const AudioObjectID id = nextObject_++;
    devices_.emplace(id, device);
    return id;
}

AudioObjectID SimAudioHardware::addDevice(const QString& uid,
                                          const QList<std::uint32_t>& outputBuffers,
                                          const QList<std::uint32_t>& inputBuffers) {
    Device d;
    d.uid = uid;
    d.outputBuffers = outputBuffers;
    d.inputBuffers = inputBuffers;
    return addDevice(d);
}

// Aggregates built on the device survive it. From then on streams() finds no device behind them
// and reports only their tap buffers as input and nothing as output.
void SimAudioHardware::removeDevice(AudioObjectID device) {
    bool wasDefault = false;
    {
        Lock lock(mutex_);
        devices_.erase(device);
        wasDefault = defaultOutput_ == device;
    }
    // If the default device goes away the default becomes unknown, and setDefaultOutputDevice
    // sends the notification for it.
    if (wasDefault) {
        setDefaultOutputDevice(kAudioObjectUnknown);
    }
}

void SimAudioHardware::setDefaultOutputDevice(AudioObjectID device) {
    {
        Lock lock(mutex_);
        if (defaultOutput_ == device) {
            return;
        }
        defaultOutput_ = device;
    }
    notifyDefaultDeviceChanged();
}

AudioObjectID SimAudioHardware::defaultOutputDevice() const {
    Lock lock(mutex_);
    return defaultOutput_;
}

void SimAudioHardware::setPropertyBytes(AudioObjectID object, const PropertyAddress& address,
                                        const QByteArray& bytes) {
    Lock lock(mutex_);
    // Dropping the earlier entry keeps one override at most for an object and address. Both the
    // size and the data getter look here before anything else, so an override can even give a
    // property to an object that doesn't exist; getPropertyString doesn't consult it.
    std::erase_if(overrides_,
                  [&](const Override& o) { return o.object == object && o.address == address; });
    overrides_.push_back(Override{object, address, bytes});
}

// Matches on object and selector and ignores the rest of the address. Listeners are copied under
// the lock and then queued, so they never run inside this call: each runs later from the event
// loop of its context's thread, and Qt drops the call if the context is destroyed first.
void SimAudioHardware::notify(AudioObjectID object, std::uint32_t selector) {
    std::vector<Listener> matching;
    {
        Lock lock(mutex_);
        for (const Listener& l : listeners_) {
            if (l.object == object && l.address.selector == selector && l.context) {
                matching.push_back(l);
            }
        }
    }
    for (const Listener& l : matching) {
        QMetaObject::invokeMethod(l.context.data(), l.action, Qt::QueuedConnection);
    }
}

// --- Failure injection and the record ---

void SimAudioHardware::fail(const Failure& failure) {
    Lock lock(mutex_);
    // Order matters: injected() takes the first entry that matches, so an older broad failure
    // hides a newer specific one.
    failures_.push_back(failure);
}

void SimAudioHardware::fail(Op op, OSStatus status) {
    Failure f;
    f.op = op;
    f.status = status;
    fail(f);
}

// The entry is removed by the first call it matches, and the next call of that kind goes through
// unless another entry matches.
void SimAudioHardware::failOnce(Op op, OSStatus status) {
    Failure f;
    f.op = op;
    f.status = status;
    f.once = true;
    fail(f);
}

void SimAudioHardware::failRead(AudioObjectID object, std::uint32_t selector, OSStatus status,
                                bool once) {
    // A property may be read through any of these three operations, so each gets its own entry.
    // With once set they are also used up separately: a failed size query leaves the data and
    // string entries in place.
    for (Op op : {Op::propertySize, Op::propertyData, Op::propertyString}) {
        Failure f;
        f.op = op;
        f.status = status;
        f.object = object;
        f.selector = selector;
        f.once = once;
        fail(f);
    }
}

void SimAudioHardware::clearFailures() {
    Lock lock(mutex_);
    failures_.clear();
}

// Simulates an aggregate that breaks while in use: its procs stop running without a stop call in
// the record, and the status can then be read as the device's failure property. Does nothing if
// the aggregate doesn't exist.
void SimAudioHardware::failLater(AudioObjectID aggregate, OSStatus status) {
    {
        Lock lock(mutex_);
        auto it = aggregates_.find(aggregate);
        if (it == aggregates_.end()) {
            return;
        }
        it->second.failure = status;
        for (ProcEntry& p : procs_) {
            if (p.info.device == aggregate) {
                p.info.running = false;
            }
        }
    }
    notify(aggregate, audio::kDeviceFailureStatus);
}

// Finds the status to force on a call, or nullopt to let it proceed. An unset object or selector
// in the failure matches everything. Tap, aggregate and IO proc calls pass selector 0. The caller
// must hold the lock.
std::optional<OSStatus> SimAudioHardware::injected(Op op, AudioObjectID object,
                                                   std::uint32_t selector) {
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->op != op || (it->object && *it->object != object) ||
            (it->selector && *it->selector != selector)) {
            continue;
        }
        // Copied out first, since erasing the entry ends the iterator's validity.
        const OSStatus status = it->status;
        if (it->once) {
            failures_.erase(it);
        }
        return status;
    }
    return std::nullopt;
}

// Appends the call and hands back its status, so a method can record and return in one statement.
// Refused calls are recorded like successful ones. The caller must hold the lock.
OSStatus SimAudioHardware::record(Call call) {
    // Read before the move, which may leave the call's contents unspecified.
    const OSStatus status = call.status;
    calls_.append(std::move(call));
    return status;
}

QList<SimAudioHardware::Call> SimAudioHardware::calls() const {
    Lock lock(mutex_);
    return calls_;
}

QList<SimAudioHardware::Call> SimAudioHardware::callsOf(Op op) const {
    Lock lock(mutex_);
    QList<Call> result;
    for (const Call& c : calls_) {
        if (c.op == op) {
            result.append(c);
        }
    }
    return result;
}

void SimAudioHardware::clearCalls() {
    Lock lock(mutex_);
    calls_.clear();
}

// --- What exists ---

QList<SimAudioHardware::Tap> SimAudioHardware::taps() const {
    Lock lock(mutex_);
    QList<Tap> result;
    for (const auto& [id, description] : taps_) {
        Tap tap{id, description};
        for (const auto& entry : aggregates_) {
            // A tap is reported with the first aggregate found to contain it, and counts as
            // running if at least one of that aggregate's procs runs. A tap in no aggregate keeps
            // the defaults.
            if (entry.second.taps.contains(id)) {
                const AudioObjectID aggregateID = entry.first;
                tap.aggregate = aggregateID;
                tap.running = std::any_of(procs_.begin(), procs_.end(), [&](const ProcEntry& p) {
                    return p.info.device == aggregateID && p.info.running;
                });
                break;
            }
        }
        result.append(tap);
    }
    return result;
}

QList<SimAudioHardware::Aggregate> SimAudioHardware::aggregates() const {
    Lock lock(mutex_);
    QList<Aggregate> result;
    for (const auto& entry : aggregates_) {
        result.append(entry.second);
    }
    return result;
}

QList<SimAudioHardware::IOProc> SimAudioHardware::ioProcs() const {
    Lock lock(mutex_);
    QList<IOProc> result;
    for (const ProcEntry& p : procs_) {
        // Only the description is copied; ioBlock() gives access to the block itself.
        result.append(p.info);
    }
    return result;
}

// The process list has two opposite meanings. An exclusive tap that lists process 5 captures every
// other process except pinned ones, while an ordinary tap that lists 5 captures 5 and nothing
// else.
bool SimAudioHardware::captures(const TapDescription& tap, AudioObjectID process) const {
    if (tap.exclusive) {
        return !tap.processes.contains(process) && !isPinned(process);
    }
    return tap.processes.contains(process);
}

bool SimAudioHardware::isPinned(AudioObjectID process) const {
    const ProcessEntry* p = findProcess(process);
    return p && p->process.isPinned;
}

// Taps without a running proc are passed over, so a process whose tap hasn't been started yet
// counts as not captured.
std::optional<SimAudioHardware::Tap> SimAudioHardware::tapCapturing(AudioObjectID process) const {
    for (const Tap& tap : taps()) {
        if (tap.running && captures(tap.description, process)) {
            return tap;
        }
    }
    return std::nullopt;
}

// --- Lookups ---

SimAudioHardware::ProcessEntry* SimAudioHardware::findProcess(AudioObjectID id) {
    // The pointer refers into processes_, so it holds only until an entry is added or removed.
    // Callers keep the lock while they use it.
    auto it = std::find_if(processes_.begin(), processes_.end(),
                           [&](const ProcessEntry& p) { return p.id == id; });
    return it == processes_.end() ? nullptr : &*it;
}

const SimAudioHardware::ProcessEntry* SimAudioHardware::findProcess(AudioObjectID id) const {
    return const_cast<SimAudioHardware*>(this)->findProcess(id);
}

const SimAudioHardware::Device* SimAudioHardware::findDevice(AudioObjectID id) const {
    auto it = devices_.find(id);
    return it == devices_.end() ? nullptr : &it->second;
}

const SimAudioHardware::Aggregate* SimAudioHardware::findAggregate(AudioObjectID id) const {
    auto it = aggregates_.find(id);
    return it == aggregates_.end() ? nullptr : &it->second;
}

const SimAudioHardware::Override* SimAudioHardware::findOverride(
    AudioObjectID object, const PropertyAddress& address) const {
    for (const Override& o : overrides_) {
        if (o.object == object && o.address == address) {
            return &o;
        }
    }
    return nullptr;
}

// Gives the channel count of each buffer in one direction. Nullopt means that the question doesn't
// apply (another scope, or an object that is no device), while an empty list means a device
// without streams. For an aggregate with two taps on a device with one mono input, the input is 1,
// 2, 2 and the output is the device's own.
std::optional<QList<std::uint32_t>> SimAudioHardware::streams(AudioObjectID object,
                                                              std::uint32_t scope) const {
    if (scope != audio::kScopeInput && scope != audio::kScopeOutput) {
        return std::nullopt;
    }
    const bool input = scope == audio::kScopeInput;
    if (const Device* d = findDevice(object)) {
        return input ? d->inputBuffers : d->outputBuffers;
    }
    if (const Aggregate* a = findAggregate(object)) {
        const Device* d = findDevice(a->outputDevice);
        QList<std::uint32_t> channels;
        if (d) {
            channels = input ? d->inputBuffers : d->outputBuffers;
        }
        if (input) {
            // The output device's own inputs come first, then one stereo buffer per tap.
            for (qsizetype i = 0; i < a->taps.size(); ++i) {
                channels.append(2);
            }
        }
        return channels;
    }
    return std::nullopt;
}

// --- AudioHardware: properties ---

OSStatus SimAudioHardware::getPropertyDataSize(AudioObjectID object, const PropertyAddress& address,
                                               std::uint32_t qualifierSize, const void* qualifier,
                                               std::uint32_t& outSize) {
    Lock lock(mutex_);
    Call call = makeCall(Op::propertySize, object, address);
    if (qualifierSize > 0 && qualifier) {
        call.qualifier = QByteArray(static_cast<const char*>(qualifier), qsizetype(qualifierSize));
    }
    // Checked before the object is looked up, so a failure can be forced on ids that don't exist
    // as well.
    if (auto st = injected(Op::propertySize, object, address.selector)) {
        call.status = *st;
        return record(call);
    }
    // Stays empty if the object exists but lacks the property, which ends in the unknown-property
    // error. An object that can't be found gets the bad-object error instead, so callers can tell
    // the two apart.
    std::optional<std::uint32_t> size;
    const std::uint32_t sel = address.selector;
    if (const Override* o = findOverride(object, address)) {
        size = std::uint32_t(o->bytes.size());
    } else if (object == kAudioObjectSystemObject) {
        if (sel == audio::kProcessObjectList) {
            size = std::uint32_t(processes_.size() * sizeof(AudioObjectID));
        } else if (sel == audio::kTranslatePIDToProcessObject ||
                   sel == audio::kDefaultOutputDevice) {
            size = sizeof(AudioObjectID);
        }
    } else if (findProcess(object)) {
        if (sel == audio::kProcessPID || sel == audio::kProcessIsRunningOutput ||
            sel == audio::kProcessIsRunningInput || sel == audio::kProcessIsPinned) {
            size = 4;
        }
    } else if (findDevice(object) || findAggregate(object)) {
        // The failure status belongs to aggregates alone; asked of a plain device it leaves the
        // size empty.
        if (sel == audio::kDeviceFailureStatus && findAggregate(object)) {
            size = 4;
        } else if (sel == audio::kStreamConfiguration) {
            if (auto s = streams(object, address.scope)) {
                size = bufferListSize(std::uint32_t(s->size()));
            }
        }
    } else {
        call.status = audio::kBadObjectError;
        return record(call);
    }
    if (!size) {
        call.status = audio::kUnknownPropertyError;
        return record(call);
    }
    // Written only on success; on every error the caller's variable keeps its value.
    outSize = *size;
    call.size = *size;
    return record(call);
}

OSStatus SimAudioHardware::getPropertyData(AudioObjectID object, const PropertyAddress& address,
                                           std::uint32_t qualifierSize, const void* qualifier,
                                           std::uint32_t& ioSize, void* outData) {
    Lock lock(mutex_);
    Call call = makeCall(Op::propertyData, object, address);
    // The record keeps the capacity the caller offered, not the number of bytes returned.
    call.size = ioSize;
    if (qualifierSize > 0 && qualifier) {
        call.qualifier = QByteArray(static_cast<const char*>(qualifier), qsizetype(qualifierSize));
    }
    if (auto st = injected(Op::propertyData, object, address.selector)) {
        call.status = *st;
        return record(call);
    }
    const std::uint32_t sel = address.selector;
    std::optional<QByteArray> value;
    bool partial = false;  // arrays and raw bytes give as much as fits
    if (const Override* o = findOverride(object, address)) {
        value = o->bytes;
        partial = true;
    } else if (object == kAudioObjectSystemObject) {
        if (sel == audio::kProcessObjectList) {
            // Set even when there are no processes, so that an empty list is a success with zero
            // bytes and not an unknown property.
            value = QByteArray();
            for (const ProcessEntry& p : processes_) {
                *value += encode(p.id);
            }
            partial = true;
        } else if (sel == audio::kTranslatePIDToProcessObject) {
            // The process identifier comes in through the qualifier and must be exactly 4 bytes
            // long.
            if (qualifierSize != sizeof(std::int32_t) || !qualifier) {
                call.status = audio::kBadPropertySizeError;
                return record(call);
            }
            std::int32_t pid = 0;
            std::memcpy(&pid, qualifier, sizeof pid);
            // An identifier without a process is no error: the call succeeds and returns the
            // unknown object.
            AudioObjectID found = kAudioObjectUnknown;
            for (const ProcessEntry& p : processes_) {
                if (p.process.pid == pid) {
                    found = p.id;
                    break;
                }
            }
            value = encode(found);
        } else if (sel == audio::kDefaultOutputDevice) {
            value = encode(defaultOutput_);
        }
    } else if (const ProcessEntry* p = findProcess(object)) {
        if (sel == audio::kProcessPID) {
            value = encode(p->process.pid);
        } else if (sel == audio::kProcessIsRunningOutput) {
            value = encode(std::uint32_t(p->process.isPlaying));
        } else if (sel == audio::kProcessIsRunningInput) {
            value = encode(std::uint32_t(p->process.isUsingInput));
        } else if (sel == audio::kProcessIsPinned) {
            value = encode(std::uint32_t(p->process.isPinned));
        }
    } else if (findDevice(object) || findAggregate(object)) {
        if (const Aggregate* a = findAggregate(object); a && sel == audio::kDeviceFailureStatus) {
            value = encode(a->failure);
        } else if (sel == audio::kStreamConfiguration) {
            if (auto s = streams(object, address.scope)) {
                value = encodeStreams(*s);
            }
        }
    } else {
        call.status = audio::kBadObjectError;
        return record(call);
    }
    if (!value) {
        call.status = audio::kUnknownPropertyError;
        return record(call);
    }
    std::uint32_t count = std::uint32_t(value->size());
    if (count > ioSize) {
        // A single value is worthless when cut short, so it is refused if it doesn't fit.
        if (!partial) {
            call.status = audio::kBadPropertySizeError;
            return record(call);
        }
        // The process list is cut to whole ids: three ids take 12 bytes, and a 10-byte buffer
        // receives 10 / 4 * 4 = 8 of them, two ids. Override bytes have no known element size and
        // fill all 10.
        count = sel == audio::kProcessObjectList && !findOverride(object, address) ? ioSize / 4 * 4
                                                                                   : ioSize;
    }
    if (count > 0) {
        std::memcpy(outData, value->constData(), count);
    }
    // Tells the caller how many bytes were written, which may be fewer than it offered.
    ioSize = count;
    return record(call);
}

// Each kind of object has one string property here: the bundle identifier for a process, the UID
// for a device or an aggregate.
OSStatus SimAudioHardware::getPropertyString(AudioObjectID object, const PropertyAddress& address,
                                             std::optional<QString>& out) {
    Lock lock(mutex_);
    Call call = makeCall(Op::propertyString, object, address);
    if (auto st = injected(Op::propertyString, object, address.selector)) {
        call.status = *st;
        return record(call);
    }
    const std::uint32_t sel = address.selector;
    if (const ProcessEntry* p = findProcess(object)) {
        if (sel != audio::kProcessBundleID) {
            call.status = audio::kUnknownPropertyError;
            return record(call);
        }
        // A process without a bundle identifier succeeds with nullopt, so callers must check the
        // value as well as the status.
        out = p->process.bundleID;
        return record(call);
    }
    if (const Device* d = findDevice(object)) {
        if (sel != audio::kDeviceUID) {
            call.status = audio::kUnknownPropertyError;
            return record(call);
        }
        out = d->uid;
        return record(call);
    }
    if (const Aggregate* a = findAggregate(object)) {
        if (sel != audio::kDeviceUID) {
            call.status = audio::kUnknownPropertyError;
            return record(call);
        }
        // The aggregate's UID is whatever its creator put in the description; without that key the
        // result is an empty string, not nullopt.
        out = a->description.value(QStringLiteral("uid")).toString();
        return record(call);
    }
    // The system object exists but has no string properties, hence the different error.
    call.status =
        object == kAudioObjectSystemObject ? audio::kUnknownPropertyError : audio::kBadObjectError;
    return record(call);
}

OSStatus SimAudioHardware::addPropertyListener(AudioObjectID object, const PropertyAddress& address,
                                               QObject* context, std::function<void()> listener) {
    Lock lock(mutex_);
    Call call = makeCall(Op::addListener, object, address);
    if (auto st = injected(Op::addListener, object, address.selector)) {
        call.status = *st;
        return record(call);
    }
    if (!context || !listener) {
        call.status = audio::kParamError;
        return record(call);
    }
    listeners_.push_back(Listener{object, address, context, std::move(listener)});
    // An aggregate may have failed before anyone listened, and that notification is gone.
    // Announcing the failure again lets a late listener learn of it. Since notify() goes by object
    // and selector, listeners registered earlier hear it a second time.
    if (const Aggregate* a = findAggregate(object);
        a && a->failure != audio::kNoError && address.selector == audio::kDeviceFailureStatus) {
        notify(object, address.selector);
    }
    return record(call);
}

// --- AudioHardware: taps, aggregate devices, IO procs ---

OSStatus SimAudioHardware::createProcessTap(const TapDescription& description,
                                            AudioObjectID& outTap) {
    Lock lock(mutex_);
    Call call = makeCall(Op::createTap);
    call.tap = description;
    if (auto st = injected(Op::createTap, kAudioObjectUnknown, 0)) {
        call.status = *st;
        return record(call);
    }
    // The process ids in the description aren't checked here; pinned ones are refused only when
    // the aggregate starts.
    const AudioObjectID id = nextObject_++;
    taps_.emplace(id, description);
    outTap = id;
    call.object = id;
    return record(call);
}

OSStatus SimAudioHardware::destroyProcessTap(AudioObjectID tap) {
    Lock lock(mutex_);
    Call call = makeCall(Op::destroyTap, tap);
    if (auto st = injected(Op::destroyTap, tap, 0)) {
        call.status = *st;
        return record(call);
    }
    if (taps_.erase(tap) == 0) {
        call.status = audio::kBadObjectError;
        return record(call);
    }
    // Aggregates must not keep the id of a destroyed tap: deviceStart looks each one up with at(),
    // which throws on a missing key. Each removal also takes one stereo buffer off the aggregate's
    // input.
    for (auto& entry : aggregates_) {
        entry.second.taps.removeAll(tap);
    }
    return record(call);
}

OSStatus SimAudioHardware::createAggregateDevice(const QVariantMap& description,
                                                 AudioObjectID& outDevice) {
    Lock lock(mutex_);
    Call call = makeCall(Op::createAggregate);
    call.aggregate = description;
    if (auto st = injected(Op::createAggregate, kAudioObjectUnknown, 0)) {
        call.status = *st;
        return record(call);
    }
    Aggregate aggregate;
    aggregate.description = description;
    // The output device is found by its UID among the plain devices; an absent, empty or unknown
    // UID fails the call.
    const QString master = description.value(QStringLiteral("master")).toString();
    for (const auto& [id, device] : devices_) {
        if (device.uid == master && !master.isEmpty()) {
            aggregate.outputDevice = id;
        }
    }
    if (aggregate.outputDevice == kAudioObjectUnknown) {
        call.status = audio::kBadDeviceError;
        return record(call);
    }
    for (const QVariant& entry : description.value(QStringLiteral("taps")).toList()) {
        // Text that is no valid UUID parses to a null one, which the search below refuses to
        // match, so it ends in the same error as an unknown tap.
        const QUuid uuid(entry.toMap().value(QStringLiteral("uid")).toString());
        auto it = std::find_if(taps_.begin(), taps_.end(), [&](const auto& t) {
            return !uuid.isNull() && t.second.uuid == uuid;
        });
        if (it == taps_.end()) {
            call.status = audio::kBadObjectError;
            return record(call);
        }
        // The order of taps in the description becomes the order of their input buffers.
        aggregate.taps.append(it->first);
    }
    // The id is taken only after every check has passed, so a refused request leaves nothing to
    // undo.
    aggregate.id = nextObject_++;
    aggregates_.emplace(aggregate.id, aggregate);
    outDevice = aggregate.id;
    call.object = aggregate.id;
    return record(call);
}

// The aggregate's taps are not destroyed with it; they stay in taps_ until destroyProcessTap is
// called for each.
OSStatus SimAudioHardware::destroyAggregateDevice(AudioObjectID device) {
    Lock lock(mutex_);
    Call call = makeCall(Op::destroyAggregate, device);
    if (auto st = injected(Op::destroyAggregate, device, 0)) {
        call.status = *st;
        return record(call);
    }
    if (aggregates_.erase(device) == 0) {
        call.status = audio::kBadObjectError;
        return record(call);
    }
    aggregateLevels_.erase(device);
    std::erase_if(listeners_, [&](const Listener& l) { return l.object == device; });
    // Procs left registered stay listed (a leak a test should see) but can no longer run.
    for (ProcEntry& p : procs_) {
        if (p.info.device == device) {
            p.info.running = false;
        }
    }
    return record(call);
}

OSStatus SimAudioHardware::createIOProcID(AudioObjectID device, const IOQueue& queue, IOBlock block,
                                          IOProcID& outProc) {
    Lock lock(mutex_);
    Call call = makeCall(Op::createIOProc, device);
    // The queue is only kept for inspection. runProcs() calls the block directly, on the thread
    // that pumps or on the real-time thread.
    call.queue = queue;
    if (auto st = injected(Op::createIOProc, device, 0)) {
        call.status = *st;
        return record(call);
    }
    if ((!findDevice(device) && !findAggregate(device)) || !block) {
        // A missing block is reported ahead of a missing device when both apply. A new proc
        // doesn't run until deviceStart.
        call.status = block ? audio::kBadObjectError : audio::kParamError;
        return record(call);
    }
    const IOProcID id = nextProc_++;
    procs_.push_back(ProcEntry{IOProc{id, device, queue, false}, std::move(block)});
    outProc = id;
    call.proc = id;
    return record(call);
}

// The id and the device must both match. The proc needn't be stopped first, and it can still be
// removed after its aggregate is gone.
OSStatus SimAudioHardware::destroyIOProcID(AudioObjectID device, IOProcID proc) {
    Lock lock(mutex_);
    Call call = makeCall(Op::destroyIOProc, device);
    call.proc = proc;
    if (auto st = injected(Op::destroyIOProc, device, 0)) {
        call.status = *st;
        return record(call);
    }
    // Holding the lock means the real-time thread is not inside the block.
    if (std::erase_if(procs_, [&](const ProcEntry& p) {
            return p.info.id == proc && p.info.device == device;
        }) == 0) {
        call.status = audio::kBadObjectError;
    }
    return record(call);
}

OSStatus SimAudioHardware::deviceStart(AudioObjectID device, IOProcID proc) {
    Lock lock(mutex_);
    Call call = makeCall(Op::start, device);
    call.proc = proc;
    if (auto st = injected(Op::start, device, 0)) {
        call.status = *st;
        return record(call);
    }
    auto it = std::find_if(procs_.begin(), procs_.end(), [&](const ProcEntry& p) {
        return p.info.id == proc && p.info.device == device;
    });
    // A proc can outlast its device, so finding the proc doesn't prove that there is something to
    // start.
    if (it == procs_.end() || (!findDevice(device) && !findAggregate(device))) {
        call.status = audio::kBadObjectError;
        return record(call);
    }
    // A per-source tap cannot take a pinned process's streams.
    if (const Aggregate* a = findAggregate(device)) {
        for (AudioObjectID tap : a->taps) {
            const TapDescription& d = taps_.at(tap);
            // One pinned process in the list is enough to refuse the start, and the proc stays as
            // it was. Exclusive taps pass, because captures() leaves pinned processes out of them.
            if (!d.exclusive && std::any_of(d.processes.begin(), d.processes.end(),
                                            [&](AudioObjectID p) { return isPinned(p); })) {
                call.status = audio::kStreamUnmovableError;
                return record(call);
            }
        }
    }
    it->info.running = true;
    return record(call);
}

OSStatus SimAudioHardware::deviceStop(AudioObjectID device, IOProcID proc) {
    Lock lock(mutex_);
    Call call = makeCall(Op::stop, device);
    call.proc = proc;
    if (auto st = injected(Op::stop, device, 0)) {
        call.status = *st;
        return record(call);
    }
    auto it = std::find_if(procs_.begin(), procs_.end(), [&](const ProcEntry& p) {
        return p.info.id == proc && p.info.device == device;
    });
    // Unlike deviceStart this doesn't ask for the device, so a proc left over from a destroyed
    // aggregate can still be stopped. As blocks run under the lock, none is running on another
    // thread while the flag changes.
    if (it == procs_.end()) {
        call.status = audio::kBadObjectError;
        return record(call);
    }
    it->info.running = false;
    return record(call);
}

// --- Audio ---

int SimAudioHardware::runProcs(AudioObjectID device, const AudioBufferList& input,
                               AudioBufferList& output) {
    // The caller must hold the lock, and the blocks run under it. The mutex is recursive, so a
    // block can query this object from the same thread, but it must not create or destroy procs
    // while this loop walks them. Procs on the same device run in creation order and share the
    // output buffers.
    int ran = 0;
    // Every cycle gets a zeroed time stamp, so a block can't measure time by it.
    const AudioTimeStamp now{};
    for (ProcEntry& p : procs_) {
        if (p.info.device == device && p.info.running) {
            p.block(now, input, output);
            ++ran;
        }
    }
    return ran;
}

// Runs one cycle on buffers that the caller laid out. A result of zero means that no running proc
// belongs to the device, whether or not the device exists.
int SimAudioHardware::pump(AudioObjectID device, const AudioBufferList& input,
                           AudioBufferList& output) {
    Lock lock(mutex_);
    return runProcs(device, input, output);
}

// Runs one cycle with interleaved stereo samples as the tap's audio and returns the output
// samples. An empty result means an unknown aggregate, no running proc or no output to return.
QList<float> SimAudioHardware::pump(AudioObjectID aggregate, const QList<float>& tapSamples) {
    Lock lock(mutex_);
    const Aggregate* a = findAggregate(aggregate);
    if (!a) {
        return {};
    }
    // Two samples make a frame: 1024 samples are 512 frames, and an odd last sample is ignored.
    const auto frames = std::uint32_t(tapSamples.size() / 2);
    const QList<std::uint32_t> inputs =
        streams(aggregate, audio::kScopeInput).value_or(QList<std::uint32_t>{});
    const QList<std::uint32_t> outputs =
        streams(aggregate, audio::kScopeOutput).value_or(QList<std::uint32_t>{});
    BufferSet in, out;
    in.layout(inputs, frames);
    out.layout(outputs, frames);
    if (!a->taps.isEmpty()) {
        // Tap buffers come last, after the device's own inputs: with one device input and two taps
        // there are three buffers, and the first tap's is at index 3 - 2 = 1. Only that one
        // receives the samples; the others stay silent.
        const std::size_t first = in.count() - std::size_t(a->taps.size());
        std::copy(tapSamples.begin(), tapSamples.begin() + qsizetype(frames) * 2,
                  in.samples(first).begin());
    }
    if (runProcs(aggregate, in.list(), out.list()) == 0) {
        return {};
    }
    // Buffers are joined end to end, not interleaved with each other.
    QList<float> result;
    for (std::size_t b = 0; b < out.count(); ++b) {
        for (float s : out.samples(b)) {
            result.append(s);
        }
    }
    return result;
}

// Measures gain by feeding in samples of 1.0, so that a block scaling by 0.25 returns 0.25. The
// first cycle's output is thrown away to let a gain ramp finish; one longer than 512 frames would
// still show in the result. Both cycles really run the block and advance its state.
std::optional<float> SimAudioHardware::settledGain(AudioObjectID aggregate) {
    const QList<float> ones(512 * 2, 1.0f);
    if (pump(aggregate, ones).isEmpty()) {
        return std::nullopt;
    }
    const QList<float> settled = pump(aggregate, ones);
    if (settled.isEmpty()) {
        return std::nullopt;
    }
    return settled.first();
}

// Returns the block whether or not its proc is running, or an empty one for an unknown id.
IOBlock SimAudioHardware::ioBlock(IOProcID proc) const {
    Lock lock(mutex_);
    for (const ProcEntry& p : procs_) {
        if (p.info.id == proc) {
            return p.block;
        }
    }
    return {};
}

void SimAudioHardware::startRealtime(std::uint32_t framesPerBuffer, double sampleRate, bool paced) {
    // Assigning to a std::thread that is still joinable ends the program, so an earlier loop is
    // stopped and joined first.
    stopRealtime();
    cycles_.store(0, std::memory_order_relaxed);
    // Must be set before the thread exists, or the loop could read false and end at once.
    realtimeRunning_.store(true);
    realtime_ = std::thread([this, framesPerBuffer, sampleRate, paced] {
        realtimeLoop(framesPerBuffer, sampleRate, paced);
    });
}

// Clears the flag and waits for the current pass to end, including its sleep if paced. Don't call
// it from an IO block or with the lock held: the loop needs the lock to finish its pass, and a
// thread can't join itself. Calling it with no thread running does nothing more.
void SimAudioHardware::stopRealtime() {
    realtimeRunning_.store(false);
    if (realtime_.joinable()) {
        realtime_.join();
    }
}

void SimAudioHardware::realtimeLoop(std::uint32_t frames, double sampleRate, bool paced) {
    if (paced) {
        // Best effort: without the right to real-time scheduling the thread runs as it is.
        sched_param param{};
        param.sched_priority = 10;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    }
    // The time one buffer lasts: 512 frames at 48000 Hz give about 10.7 ms.
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(double(frames) / sampleRate));
    auto next = std::chrono::steady_clock::now();
    std::map<AudioObjectID, std::vector<float>> tones;
    // Kept across passes so that the sample vectors can reuse their memory instead of allocating
    // it in every cycle.
    std::map<AudioObjectID, Cycle> cycles;
    while (realtimeRunning_.load()) {
        {
            Lock lock(mutex_);
            // Every playing process renders its tone (interleaved stereo).
            for (ProcessEntry& p : processes_) {
                std::vector<float>& tone = tones[p.id];
                // Silent processes get a zeroed tone as well, so the mixing below can read the
                // same number of samples from each process.
                tone.assign(std::size_t(frames) * 2, 0.0f);
                if (p.process.isPlaying) {
                    // The phase advance for one frame: a 480 Hz tone at 48000 Hz moves by 2π /
                    // 100, so a full wave takes 100 frames.
                    const double step = 2 * std::numbers::pi * p.process.toneHz / sampleRate;
                    for (std::uint32_t k = 0; k < frames; ++k) {
                        const auto s = float(p.process.toneAmplitude * std::sin(p.phase));
                        tone[2 * k] = tone[2 * k + 1] = s;
                        // The phase lives in the process entry, so the next buffer continues the
                        // wave without a jump. Wrapping it at 2π keeps it small and the sine
                        // precise.
                        p.phase = std::fmod(p.phase + step, 2 * std::numbers::pi);
                    }
                }
                // The level before any tap: a full-scale sine comes out near 0.71 and a silent
                // process at 0.
                p.level = rms(tone);
            }
            for (const auto& [id, aggregate] : aggregates_) {
                Cycle& cycle = cycles[id];
                // Laid out anew in each pass, because taps and devices may have changed since the
                // last one, and because the mix below adds to the buffers and must start from
                // zero.
                cycle.input.layout(streams(id, audio::kScopeInput).value_or(QList<std::uint32_t>{}),
                                   frames);
                cycle.output.layout(
                    streams(id, audio::kScopeOutput).value_or(QList<std::uint32_t>{}), frames);
                const std::size_t first = cycle.input.count() - std::size_t(aggregate.taps.size());
                for (qsizetype t = 0; t < aggregate.taps.size(); ++t) {
                    auto tap = taps_.find(aggregate.taps[t]);
                    std::vector<float>& mix = cycle.input.samples(first + std::size_t(t));
                    for (const ProcessEntry& p : processes_) {
                        if (tap != taps_.end() && captures(tap->second, p.id)) {
                            const std::vector<float>& tone = tones[p.id];
                            for (std::size_t i = 0; i < mix.size(); ++i) {
                                // Both vectors hold two samples for each frame, so one index
                                // serves both. The sum isn't clipped: two processes at 0.8 can
                                // reach 1.6.
                                mix[i] += tone[i];
                            }
                        }
                    }
                }
                // Without a running proc the old level stays stored. outputLevel() doesn't read it
                // then, since tapCapturing() accepts only running taps.
                if (runProcs(id, cycle.input.list(), cycle.output.list()) > 0) {
                    std::vector<float> all;
                    // All output buffers count as one signal, so a silent one lowers the level:
                    // with two equal buffers, one at 0.5 and one silent, the result is about 0.35.
                    for (std::size_t b = 0; b < cycle.output.count(); ++b) {
                        all.insert(all.end(), cycle.output.samples(b).begin(),
                                   cycle.output.samples(b).end());
                    }
                    aggregateLevels_[id] = rms(all);
                }
            }
        }
        cycles_.fetch_add(1, std::memory_order_relaxed);
        if (paced) {
            // Counting on from the previous deadline, not from the current time, keeps small
            // delays from adding up. After a late pass the sleep returns at once until the loop
            // has caught up.
            next += period;
            std::this_thread::sleep_until(next);
        } else {
            // Gives other threads a chance to take the lock between passes that follow each other
            // without a pause.
            std::this_thread::yield();
        }
    }
}

// Reports what is heard of a process as of the last real-time cycle. If a running tap captures it,
// that is the output level of the whole aggregate, with every other process mixed into it;
// otherwise it is the level of the process's own tone.
float SimAudioHardware::outputLevel(AudioObjectID process) const {
    Lock lock(mutex_);
    const ProcessEntry* p = findProcess(process);
    if (!p || !p->process.isPlaying) {
        return 0.0f;
    }
    if (std::optional<Tap> tap = tapCapturing(process)) {
        auto it = aggregateLevels_.find(tap->aggregate);
        // The aggregate may not have completed a cycle yet, and until then it counts as silent.
        return it == aggregateLevels_.end() ? 0.0f : it->second;
    }
    return p->level;
}

}  // namespace lk
