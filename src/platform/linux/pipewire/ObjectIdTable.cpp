/*
 * Hands out ids from a counter that only goes up and keeps them in two mirrored hashes, key to id
 * and id to key, which every insertion and removal must change together.
 */
#include "platform/linux/pipewire/ObjectIdTable.h"

namespace lk {

// A `first` at or below the system object's id is raised to the one after it.
ObjectIdTable::ObjectIdTable(AudioObjectID first)
    : next_(first > kAudioObjectSystemObject ? first : kAudioObjectSystemObject + 1) {}

AudioObjectID ObjectIdTable::idFor(const QString& key) {
    auto it = ids_.constFind(key);
    if (it != ids_.constEnd()) {
        return it.value();
    }
    const AudioObjectID id = next_++;
    ids_.insert(key, id);
    keys_.insert(id, key);
    return id;
}

std::optional<AudioObjectID> ObjectIdTable::find(const QString& key) const {
    auto it = ids_.constFind(key);
    if (it == ids_.constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

std::optional<QString> ObjectIdTable::keyOf(AudioObjectID id) const {
    auto it = keys_.constFind(id);
    if (it == keys_.constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

void ObjectIdTable::remove(const QString& key) {
    auto it = ids_.find(key);
    if (it == ids_.end()) {
        return;
    }
    // Done before the erase, which invalidates the iterator holding the id.
    keys_.remove(it.value());
    ids_.erase(it);
}

void ObjectIdTable::retainIf(const std::function<bool(const QString&)>& keep) {
    for (auto it = ids_.begin(); it != ids_.end();) {
        if (keep(it.key())) {
            ++it;
        } else {
            keys_.remove(it.value());
            // Continues from the iterator erase() returns, as the old one is no longer valid.
            it = ids_.erase(it);
        }
    }
}

}  // namespace lk
