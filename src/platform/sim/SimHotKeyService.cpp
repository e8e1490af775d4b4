/*
 * Keeps hot key registrations in a map by reference number and matches them on one combined value
 * of key code and modifiers, so a combination has at most one holder. A refusal uses up no
 * reference number.
 */
#include "platform/sim/SimHotKeyService.h"

namespace lk {

HotKeyRegistration SimHotKeyService::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                    HotKeyID id) {
    // The key code fills the upper 32 bits, so key 4 with modifiers 256 differs from key 256 with
    // modifiers 4.
    const auto key = comboKey(keyCode, modifiers);
    if (takenByOthers_.contains(key)) {
        return {refusedStatus, std::nullopt};
    }
    for (const auto& [ref, grab] : grabs_) {
        if (comboKey(grab.keyCode, grab.modifiers) == key) {
            return {refusedStatus, std::nullopt};
        }
    }
    const HotKeyRef ref = nextRef_++;
    grabs_.emplace(ref, Grab{keyCode, modifiers, id});
    return {0, ref};
}

void SimHotKeyService::unregisterHotKey(HotKeyRef ref) {
    ++unregisterCalls_;
    grabs_.erase(ref);
}

void SimHotKeyService::takeByOtherApplication(std::uint32_t keyCode, std::uint32_t modifiers) {
    takenByOthers_.insert(comboKey(keyCode, modifiers));
}

void SimHotKeyService::press(std::uint32_t keyCode, std::uint32_t modifiers) {
    const auto key = comboKey(keyCode, modifiers);
    for (const auto& [ref, grab] : grabs_) {
        if (comboKey(grab.keyCode, grab.modifiers) == key) {
            emit pressed(grab.id);
            // Leave at once: a directly connected slot may unregister this grab, which would
            // invalidate the loop's iterator.
            return;
        }
    }
}

QList<SimHotKeyService::Grab> SimHotKeyService::grabs() const {
    QList<Grab> list;
    // References only grow and the map sorts by them, which gives registration order.
    for (const auto& [ref, grab] : grabs_) {
        list.append(grab);
    }
    return list;
}

}  // namespace lk
