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
    unregisterAll();
    if (service_) {
        disconnect(service_, nullptr, this, nullptr);
    }
    service_ = service;
    installed_ = false;
}

void HotKeyCenter::setPaused(bool paused) {
    if (assign(isPaused_, paused)) {
        emit isPausedChanged();
    }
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
    const HotKeyRegistration result =
        service_->registerHotKey(combo.keyCode, carbonModifiers(combo.modifiers), {signature, id});
    if (result.status != 0 || !result.ref) {
        return;
    }
    refs_.append(*result.ref);
    actions_[id] = std::move(action);
}

void HotKeyCenter::unregisterAll() {
    if (service_) {
        for (const HotKeyRef ref : std::as_const(refs_)) {
            service_->unregisterHotKey(ref);
        }
    }
    refs_.clear();
    actions_.clear();
}

void HotKeyCenter::fire(std::uint32_t id) {
    if (isPaused_) {
        return;
    }
    const auto it = actions_.find(id);
    if (it == actions_.end()) {
        return;
    }
    // A copy: the action may re-register every shortcut, which replaces the map.
    const auto action = it->second;
    if (action) {
        action();
    }
}

}  // namespace lk
