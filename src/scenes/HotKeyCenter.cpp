/*
 * Keeps a map from id to shortcut and action, and takes or gives back the matching system keys
 * through the service. A press arrives as a signal with the id, which finds the action in the map.
 * Pausing gives the keys back but keeps the entries, so resuming can take them again.
 */
#include "scenes/HotKeyCenter.h"

#include "base/Assign.h"

#include <utility>

namespace lk {

HotKeyCenter& HotKeyCenter::shared() {
    static HotKeyCenter center;
    return center;
}

HotKeyCenter::HotKeyCenter(QObject* parent) : QObject(parent) {}

HotKeyCenter::~HotKeyCenter() {
    unregisterAll();
}

void HotKeyCenter::setService(HotKeyService* service) {
    if (service == service_) {
        return;
    }
    // Must come before the pointer changes: the old keys can only be given back through the
    // service that issued them.
    unregisterAll();
    if (service_) {
        disconnect(service_, nullptr, this, nullptr);
    }
    service_ = service;
    // Lets the next registration connect to the new service.
    installed_ = false;
}

void HotKeyCenter::setPaused(bool paused) {
    if (!assign(isPaused_, paused)) {
        return;
    }
    if (paused) {
        for (auto& [id, registration] : registrations_) {
            release(registration);
        }
    } else {
        for (auto it = registrations_.begin(); it != registrations_.end();) {
            // A key that is refused on resuming loses its entry for good. Both branches yield the
            // next valid iterator, as erasing invalidates the current one.
            it = grab(it->first, it->second) ? std::next(it) : registrations_.erase(it);
        }
    }
    emit isPausedChanged();
}

std::optional<std::uint32_t> HotKeyCenter::keyCode(std::uint32_t nativeKey) const {
    return translator_ ? translator_(nativeKey) : std::nullopt;
}

std::uint32_t HotKeyCenter::carbonModifiers(std::uint64_t flags) {
    std::uint32_t bits = 0;
    if (flags & KeyCombo::command) {
        bits |= HotKeyModifier::command;
    }
    if (flags & KeyCombo::option) {
        bits |= HotKeyModifier::option;
    }
    if (flags & KeyCombo::control) {
        bits |= HotKeyModifier::control;
    }
    if (flags & KeyCombo::shift) {
        bits |= HotKeyModifier::shift;
    }
    return bits;
}

// Connects at most once per service; a second connection would run an action twice for one press.
void HotKeyCenter::installHandlerIfNeeded() {
    if (installed_ || !service_) {
        return;
    }
    installed_ = true;
    // The signature is not compared: every hot key of this service is ours.
    connect(service_, &HotKeyService::pressed, this, [this](HotKeyID id) { fire(id.id); });
}

void HotKeyCenter::registerHotKey(const KeyCombo& combo, std::function<void()> action) {
    installHandlerIfNeeded();
    const std::uint32_t id = nextID_++;
    if (!service_) {
        return;
    }
    Registration registration{combo, std::move(action), std::nullopt};
    // While paused the key is taken (or refused) when recording ends.
    if (isPaused_ || grab(id, registration)) {
        registrations_.emplace(id, std::move(registration));
    }
}

bool HotKeyCenter::grab(std::uint32_t id, Registration& registration) {
    if (!service_) {
        return false;
    }
    // The id travels with the key and comes back in the pressed signal. Flags 0x120000, for
    // example, become the command and shift bits of HotKeyModifier; flags other than the four
    // known ones are dropped.
    const HotKeyRegistration result = service_->registerHotKey(
        registration.combo.keyCode, carbonModifiers(registration.combo.modifiers), {signature, id});
    registration.ref = result.status == 0 ? result.ref : std::nullopt;
    return registration.ref.has_value();
}

void HotKeyCenter::release(Registration& registration) {
    if (service_ && registration.ref) {
        service_->unregisterHotKey(*registration.ref);
    }
    // An empty ref makes a second release harmless, as when everything is unregistered while
    // paused.
    registration.ref.reset();
}

void HotKeyCenter::unregisterAll() {
    for (auto& [id, registration] : registrations_) {
        release(registration);
    }
    registrations_.clear();
}

void HotKeyCenter::fire(std::uint32_t id) {
    // A press that still arrives after pausing must not run its action while a shortcut is being
    // recorded.
    if (isPaused_) {
        return;
    }
    const auto it = registrations_.find(id);
    if (it == registrations_.end()) {
        return;
    }
    // A copy: the action may re-register every shortcut, which replaces the map.
    const auto action = it->second.action;
    if (action) {
        action();
    }
}

}  // namespace lk
