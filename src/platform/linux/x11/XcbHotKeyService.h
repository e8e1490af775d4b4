// Global hot keys on X11: each registration is a passive key grab on the root window of our
// own xcb connection, once per lock-key state, so Caps Lock and Num Lock do not matter. A
// grab another client holds is refused. Presses are read on the main thread. In a Wayland
// session X grabs would only hear keys typed into X windows, so there the desktop portal's
// global shortcuts are used, and without that portal (or without any X display) every
// registration reports the service unavailable.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "platform/HotKeyService.h"
#include "platform/linux/x11/PortalShortcuts.h"
#include "platform/linux/x11/X11KeyTable.h"

class QSocketNotifier;
struct xcb_connection_t;
struct _XCBKeySymbols;

namespace lk {

class XcbHotKeyService : public HotKeyService {
    Q_OBJECT
public:
    // Connects to the display named by DISPLAY (none: no service), or, when WAYLAND_DISPLAY
    // names a Wayland session, to the portal on `portalBus` (the session bus when absent).
    explicit XcbHotKeyService(QObject* parent = nullptr,
                              std::optional<QDBusConnection> portalBus = std::nullopt);
    ~XcbHotKeyService() override;

    bool isAvailable() const { return connection_ != nullptr || portal_ != nullptr; }
    bool usesPortal() const { return portal_ != nullptr; }

    HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                      HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;

private:
    struct Grab {
        QList<std::uint8_t> keycodes;
        std::uint16_t mask = 0;
        HotKeyID id;
    };

    void readModifierMasks();
    QList<std::uint16_t> lockVariants() const;
    void ungrab(const Grab& grab);
    void readEvents();
    void closeConnection();
    HotKeyRegistration registerWithPortal(std::uint32_t keyCode, std::uint32_t modifiers,
                                          HotKeyID id);
    void bindPortal();

    struct PortalKey {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        HotKeyID id;
    };
    std::unique_ptr<PortalShortcuts> portal_;
    std::map<HotKeyRef, PortalKey> portalKeys_;

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    _XCBKeySymbols* symbols_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    X11KeyTable::ModifierMasks masks_;
    std::map<HotKeyRef, Grab> grabs_;
    std::set<std::pair<std::uint32_t, std::uint32_t>> refusedWarned_;
    HotKeyRef nextRef_ = 1;
    // The last release, to tell auto-repeat (a release and a press at the same time) apart.
    std::uint8_t lastReleaseKeycode_ = 0;
    std::uint32_t lastReleaseTime_ = 0;
};

}  // namespace lk
