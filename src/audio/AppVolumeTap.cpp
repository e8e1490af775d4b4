/*
 * Keeps a tap, an aggregate device and an IO callback in step with three members that record what
 * exists. start() makes them in that order, because the aggregate names the tap by its UUID and
 * the callback is registered on the aggregate; stop() takes them down in reverse. Each id is
 * stored as soon as its step succeeds, so stop() can clean up after a start() that threw halfway.
 * While the device runs, its callback calls render() and meets the main thread through the atomics
 * targetGain and peakBits.
 */
#include "audio/AppVolumeTap.h"

#include <QVariantList>

#include "audio/AudioError.h"
#include "audio/AudioObject.h"

namespace lk {

namespace {

const QString kName = QStringLiteral("Larkspindle");
const QString kTapQueueLabel = QStringLiteral("app.larkspindle.tap");
const QString kAggregatePrefix = QStringLiteral("app.larkspindle.aggregate.");

// Upper-case hexadecimal in 8-4-4-4-12 groups.
QString uuidText(const QUuid& uuid) {
    // QUuid writes lower-case digits, so the text is raised here; both UUIDs in the aggregate's
    // description take this form.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

AppVolumeTap::AppVolumeTap(AudioHardware& hardware, std::set<AudioObjectID> processObjects,
                           AudioObjectID outputDevice, bool isGlobal, float gain)
    : targetGain(floatBits(gain)),
      peakBits(floatBits(0.0f)),
      hardware_(hardware),
      processObjects_(std::move(processObjects)),
      outputDevice_(outputDevice),
      isGlobal_(isGlobal),
      queue_{kTapQueueLabel, true},
      appliedGain_(gain) {}

AppVolumeTap::~AppVolumeTap() {
    stop();
}

TapDescription AppVolumeTap::tapDescription(const QUuid& uuid) const {
    TapDescription d;
    d.processes = QList<AudioObjectID>(processObjects_.begin(), processObjects_.end());
    // This flag turns the meaning of `processes` around. With the set {41, 57}, a per-source tap
    // captures those two and a global tap captures everything else; a global tap with an empty set
    // captures every process.
    d.exclusive = isGlobal_;
    d.mixdownStereo = true;
    d.uuid = uuid;
    d.muteBehavior = 2;
    d.isPrivate = true;
    d.name = kName;
    return d;
}

QVariantMap AppVolumeTap::aggregateDescription(const QString& outputUID, const QUuid& aggregateUUID,
                                               const QUuid& tapUUID) {
    // The output device's UID appears twice: as the master and as the only subdevice. The tap
    // entry must carry the UUID given to createProcessTap, which is why start() passes tap.uuid
    // and makes a fresh UUID only for the aggregate.
    return {
        {QStringLiteral("name"), kName},
        {QStringLiteral("uid"), kAggregatePrefix + uuidText(aggregateUUID)},
        {QStringLiteral("master"), outputUID},
        {QStringLiteral("private"), true},
        {QStringLiteral("stacked"), false},
        {QStringLiteral("tapautostart"), true},
        {QStringLiteral("subdevices"),
         QVariantList{QVariantMap{{QStringLiteral("uid"), outputUID}}}},
        {QStringLiteral("taps"),
         QVariantList{QVariantMap{{QStringLiteral("drift"), true},
                                  {QStringLiteral("uid"), uuidText(tapUUID)}}}},
    };
}

void AppVolumeTap::start() {
    Q_ASSERT(tapID_ == kAudioObjectUnknown && aggregateID_ == kAudioObjectUnknown && !ioProcID_);

    const TapDescription tap = tapDescription(QUuid::createUuid());
    AudioObjectID tapID = kAudioObjectUnknown;
    if (OSStatus st = hardware_.createProcessTap(tap, tapID); st != audio::kNoError) {
        throw AudioError(QStringLiteral("create process tap"), st);
    }
    // Stored before the UID is read, so that a throw below still leaves stop() a tap to destroy.
    tapID_ = tapID;

    const AudioObject output(hardware_, outputDevice_);
    const std::optional<QString> uid = output.readString(audio::kDeviceUID);
    // readString() reports no status, so a failed read and a missing string both surface as
    // kBadDeviceError.
    if (!uid) {
        throw AudioError(QStringLiteral("read output device UID"), audio::kBadDeviceError);
    }

    AudioObjectID aggregateID = kAudioObjectUnknown;
    if (OSStatus st = hardware_.createAggregateDevice(
            aggregateDescription(*uid, QUuid::createUuid(), tap.uuid), aggregateID);
        st != audio::kNoError) {
        throw AudioError(QStringLiteral("create aggregate device"), st);
    }
    aggregateID_ = aggregateID;

    // The aggregate device presents the output device's own inputs before the tap's channels.
    skipChannels_ = output.channelCount(audio::kScopeInput);

    // A plain pointer: the callback must not keep the tap alive, and stop() (which always runs
    // before the tap goes away) unregisters it before returning.
    IOProcID proc = 0;
    // skipChannels_ has to be set by now, since render() uses it from its first call. For an
    // output device with 2 input channels of its own, the tap's channels begin at index 2.
    if (OSStatus st = hardware_.createIOProcID(
            aggregateID_, queue_,
            [this](const AudioTimeStamp&, const AudioBufferList& in, AudioBufferList& out) {
                render(in, out);
            },
            proc);
        st != audio::kNoError) {
        throw AudioError(QStringLiteral("create IO proc"), st);
    }
    // Recorded before the device starts: if deviceStart fails, stop() finds the callback and
    // unregisters it.
    ioProcID_ = proc;

    if (OSStatus st = hardware_.deviceStart(aggregateID_, *ioProcID_); st != audio::kNoError) {
        throw AudioError(QStringLiteral("start aggregate device"), st);
    }
}

// The callback goes first, so that nothing calls into this object while the rest is taken apart,
// and the tap goes last, after the aggregate that refers to it. Resetting each id makes a second
// call, or the destructor's call after an explicit one, do nothing.
void AppVolumeTap::stop() {
    // Statuses are ignored: there is nothing better to do with an object that will not go.
    if (aggregateID_ != kAudioObjectUnknown && ioProcID_) {
        hardware_.deviceStop(aggregateID_, *ioProcID_);
        hardware_.destroyIOProcID(aggregateID_, *ioProcID_);
    }
    ioProcID_.reset();
    if (aggregateID_ != kAudioObjectUnknown) {
        hardware_.destroyAggregateDevice(aggregateID_);
    }
    aggregateID_ = kAudioObjectUnknown;
    if (tapID_ != kAudioObjectUnknown) {
        hardware_.destroyProcessTap(tapID_);
    }
    tapID_ = kAudioObjectUnknown;
}

OSStatus AppVolumeTap::listenForFailure(QObject* context, std::function<void()> action) const {
    // The listener is attached to the aggregate device, so there is nothing to listen to before
    // start() or after stop().
    if (aggregateID_ == kAudioObjectUnknown) {
        return audio::kBadDeviceError;
    }
    return hardware_.addPropertyListener(aggregateID_, PropertyAddress{audio::kDeviceFailureStatus},
                                         context, std::move(action));
}

OSStatus AppVolumeTap::failure() const {
    if (aggregateID_ == kAudioObjectUnknown) {
        return audio::kNoError;
    }
    // read() throws on a bad status; the catch turns that into 0, so a caller cannot tell an
    // unreadable status from a running device.
    try {
        return AudioObject(hardware_, aggregateID_)
            .read(audio::kDeviceFailureStatus, OSStatus(audio::kNoError));
    } catch (const AudioError&) {
        return audio::kNoError;
    }
}

// Runs on the device's IO callback, and noexcept means that an exception from here would end the
// program.
void AppVolumeTap::render(const AudioBufferList& input, AudioBufferList& output) noexcept {
    renderTap(input, output, TapRenderState{targetGain, peakBits, appliedGain_, skipChannels_});
}

}  // namespace lk
