// Audio object ids for things PipeWire names differently (a client's pid, a sink's node name,
// a tap's UUID): stable while the key lives, never 0 or the system object, never reused.
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

#include "platform/AudioTypes.h"

namespace lk {

class ObjectIdTable {
public:
    explicit ObjectIdTable(AudioObjectID first = kAudioObjectSystemObject + 1);

    // The key's id, assigned now if the key is new.
    AudioObjectID idFor(const QString& key);
    std::optional<AudioObjectID> find(const QString& key) const;
    std::optional<QString> keyOf(AudioObjectID id) const;
    void remove(const QString& key);
    // Forgets every key for which `keep` is false (their ids are never handed out again).
    void retainIf(const std::function<bool(const QString&)>& keep);

private:
    AudioObjectID next_;
    QHash<QString, AudioObjectID> ids_;
    QHash<AudioObjectID, QString> keys_;
};

}  // namespace lk
