/*
 * Turns each registration into either X key grabs or an entry in the portal's set, a choice the
 * constructor makes once from the environment. On X, registerHotKey() grabs the key and records it
 * in grabs_, the socket notifier wakes readEvents(), and a matching press is emitted with the
 * caller's id. On the portal, every change of portalKeys_ hands over the whole set again, and an
 * activation is traced back through the id built from its ref. Both paths number their refs from
 * nextRef_, which only counts up. Losing the X server clears the grabs, and later registrations
 * then report the service unavailable.
 */
#include "platform/linux/x11/XcbHotKeyService.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QDBusConnection>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>

#include "base/Log.h"

namespace lk {

namespace {

// The low eight bits of an event's state are Shift, Lock, Control and Mod1 to Mod5; the bits above
// them are pointer buttons, which must not spoil the comparison in readEvents().
constexpr std::uint16_t modifierBits = 0xFF;

template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using XcbPtr = std::unique_ptr<T, FreeDeleter<T>>;

// The portal's trigger text ("CTRL+ALT+1"); empty for a key it has no plain name for, which
// leaves the choice to the user.
QString portalTrigger(std::uint32_t keyCode, std::uint32_t modifiers) {
    const std::optional<std::uint32_t> sym = X11KeyTable::keysym(keyCode);
    QString key;
    if (sym && ((*sym >= XK_0 && *sym <= XK_9) || (*sym >= XK_a && *sym <= XK_z))) {
        key = QChar(char16_t(*sym));
    } else if (sym && *sym >= XK_F1 && *sym <= XK_F12) {
        // The function-key keysyms are consecutive: XK_F5 - XK_F1 + 1 gives 5, so "F5".
        key = u'F' + QString::number(*sym - XK_F1 + 1);
    } else {
        return {};
    }
    QString out;
    if (modifiers & HotKeyModifier::control) {
        out += QStringLiteral("CTRL+");
    }
    if (modifiers & HotKeyModifier::option) {
        out += QStringLiteral("ALT+");
    }
    if (modifiers & HotKeyModifier::shift) {
        out += QStringLiteral("SHIFT+");
    }
    if (modifiers & HotKeyModifier::command) {
        out += QStringLiteral("LOGO+");
    }
    return out + key;
}

QString portalId(HotKeyRef ref) {
    return QStringLiteral("larkspindle-") + QString::number(ref);
}

}  // namespace

XcbHotKeyService::XcbHotKeyService(QObject* parent, std::optional<QDBusConnection> portalBus)
    : HotKeyService(parent) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A Wayland session never falls through to X, even when DISPLAY is set as well for X programs.
    if (wayland && *wayland) {
        QDBusConnection bus = portalBus.value_or(QDBusConnection::sessionBus());
        if (PortalShortcuts::isPresent(bus)) {
            portal_ = std::make_unique<PortalShortcuts>(bus);
            connect(portal_.get(), &PortalShortcuts::activated, this, [this](const QString& id) {
                for (const auto& [ref, key] : portalKeys_) {
                    if (portalId(ref) == id) {
                        emit pressed(key.id);
                        return;
                    }
                }
            });
        } else {
            qCWarning(lkKeys) << "Global shortcuts are unavailable: this Wayland session has no "
                                 "desktop portal with global shortcuts";
        }
        return;
    }
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        return;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display, &screenNumber);
    // xcb_connect() reports failure through the connection it returns, never as null, and even a
    // failed one has to be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        qCWarning(lkKeys) << "Global shortcuts are unavailable: cannot reach the X display"
                          << display;
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A display such as ":0.1" asks for screen 1, so one step is taken; rem reaches zero when the
    // server has fewer screens.
    for (int i = 0; i < screenNumber && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    if (!it.rem) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    root_ = it.data->root;
    symbols_ = xcb_key_symbols_alloc(connection_);
    readModifierMasks();
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &XcbHotKeyService::readEvents);
}

XcbHotKeyService::~XcbHotKeyService() {
    if (connection_) {
        for (const auto& [ref, grab] : grabs_) {
            ungrab(grab);
        }
        xcb_flush(connection_);
    }
    closeConnection();
}

void XcbHotKeyService::closeConnection() {
    // The notifier goes first, since it watches the descriptor that xcb_disconnect() closes. The
    // pointers are nulled so that the destructor can call this again after readEvents() already
    // has.
    notifier_.reset();
    if (symbols_) {
        xcb_key_symbols_free(symbols_);
        symbols_ = nullptr;
    }
    if (connection_) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
}

void XcbHotKeyService::readModifierMasks() {
    masks_ = {};
    XcbPtr<xcb_get_modifier_mapping_reply_t> reply(xcb_get_modifier_mapping_reply(
        connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (!reply) {
        return;
    }
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int perModifier = reply->keycodes_per_modifier;
    // The mask of the first of Mod1..Mod5 that holds a key producing `sym`.
    auto maskOf = [&](xcb_keysym_t sym, std::uint16_t fallback) -> std::uint16_t {
        XcbPtr<xcb_keycode_t> wanted(xcb_key_symbols_get_keycode(symbols_, sym));
        if (!wanted) {
            return fallback;
        }
        // The reply holds eight rows of perModifier keycodes: Shift, Lock, Control, then Mod1 to
        // Mod5. With 4 per row, Mod4 is row 6, starts at index 24 and gives 1 << 6 = 0x40. A zero
        // code is an unused slot.
        for (int mod = 3; mod < 8; ++mod) {
            for (int k = 0; k < perModifier; ++k) {
                const xcb_keycode_t code = keycodes[mod * perModifier + k];
                for (const xcb_keycode_t* w = wanted.get(); code && *w != XCB_NO_SYMBOL; ++w) {
                    if (*w == code) {
                        return static_cast<std::uint16_t>(1u << mod);
                    }
                }
            }
        }
        return fallback;
    };
    masks_.alt = maskOf(XK_Alt_L, masks_.alt);
    masks_.super = maskOf(XK_Super_L, masks_.super);
    masks_.numLock = maskOf(XK_Num_Lock, masks_.numLock);
}

// X matches a grab's modifiers exactly, so each lock state needs a grab of its own. With Num Lock
// on 0x10 the variants are 0, 0x02, 0x10 and 0x12.
QList<std::uint16_t> XcbHotKeyService::lockVariants() const {
    const std::uint16_t caps = XCB_MOD_MASK_LOCK;
    const std::uint16_t num = masks_.numLock;
    return {0, caps, num, static_cast<std::uint16_t>(caps | num)};
}

// Success here means the key is recorded: the portal binds later, and its refusal is only logged,
// not returned to the caller.
HotKeyRegistration XcbHotKeyService::registerWithPortal(std::uint32_t keyCode,
                                                        std::uint32_t modifiers, HotKeyID id) {
    for (const auto& [ref, key] : portalKeys_) {
        if (key.keyCode == keyCode && key.modifiers == modifiers) {
            return {refusedStatus, std::nullopt};
        }
    }
    const HotKeyRef ref = nextRef_++;
    portalKeys_.emplace(ref, PortalKey{keyCode, modifiers, id});
    bindPortal();
    return {0, ref};
}

void XcbHotKeyService::bindPortal() {
    QList<PortalShortcuts::Shortcut> shortcuts;
    // The map is ordered by ref, so an unchanged set yields an equal list, and setShortcuts()
    // leaves the session alone.
    for (const auto& [ref, key] : portalKeys_) {
        shortcuts.append({portalId(ref), QStringLiteral("Larkspindle scene"),
                          portalTrigger(key.keyCode, key.modifiers)});
    }
    portal_->setShortcuts(std::move(shortcuts));
}

HotKeyRegistration XcbHotKeyService::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                    HotKeyID id) {
    if (portal_) {
        return registerWithPortal(keyCode, modifiers, id);
    }
    if (!connection_) {
        return {unavailableStatus, std::nullopt};
    }
    const std::optional<std::uint32_t> sym = X11KeyTable::keysym(keyCode);
    if (!sym) {
        return {refusedStatus, std::nullopt};
    }
    Grab grab;
    grab.mask = X11KeyTable::mask(modifiers, masks_);
    grab.id = id;
    XcbPtr<xcb_keycode_t> keycodes(xcb_key_symbols_get_keycode(symbols_, *sym));
    // A keysym may sit on several keys, and each must be grabbed. The list is null when no key
    // produces it, which the empty check below refuses.
    for (const xcb_keycode_t* k = keycodes.get(); k && *k != XCB_NO_SYMBOL; ++k) {
        if (!grab.keycodes.contains(*k)) {
            grab.keycodes.append(*k);
        }
    }
    if (grab.keycodes.isEmpty()) {
        return {refusedStatus, std::nullopt};
    }
    // X lets a client grab the same key twice; one owner per combination, as elsewhere.
    for (const auto& [ref, other] : grabs_) {
        if (other.mask == grab.mask && other.keycodes == grab.keycodes) {
            return {refusedStatus, std::nullopt};
        }
    }

    // All grabs are sent before any is checked, so the replies share about one round trip: two
    // keycodes make eight requests.
    QList<xcb_void_cookie_t> cookies;
    for (const std::uint8_t keycode : std::as_const(grab.keycodes)) {
        for (const std::uint16_t lock : lockVariants()) {
            cookies.append(xcb_grab_key_checked(connection_, 1, root_, grab.mask | lock, keycode,
                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
        XcbPtr<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        // BadAccess: another client holds it. Any other error refuses just as well.
        refused = refused || error != nullptr;
    }
    // Checking replies may have queued events the socket notifier will not announce.
    QTimer::singleShot(0, this, &XcbHotKeyService::readEvents);
    if (refused) {
        // Ungrabbing only ever releases our own grabs, so the other client keeps its key.
        ungrab(grab);
        xcb_flush(connection_);
        // Shortcuts are registered again after every change of the scenes: say it once.
        if (refusedWarned_.insert({keyCode, modifiers}).second) {
            qCWarning(lkKeys).noquote()
                << "The shortcut" << portalTrigger(keyCode, modifiers)
                << "is held by another program; it stays unavailable while that program runs";
        }
        return {refusedStatus, std::nullopt};
    }
    // Forgotten on success, so a later refusal of the same shortcut is logged again.
    refusedWarned_.erase({keyCode, modifiers});
    const HotKeyRef ref = nextRef_++;
    grabs_.emplace(ref, grab);
    return {0, ref};
}

void XcbHotKeyService::unregisterHotKey(HotKeyRef ref) {
    if (portal_) {
        if (portalKeys_.erase(ref) > 0) {
            bindPortal();
        }
        return;
    }
    const auto it = grabs_.find(ref);
    if (it == grabs_.end()) {
        return;
    }
    if (connection_) {
        ungrab(it->second);
        xcb_flush(connection_);
    }
    grabs_.erase(it);
}

// Walks the same keycodes and lock variants as the grabbing, or some grabs would stay behind. The
// requests are only queued; callers flush.
void XcbHotKeyService::ungrab(const Grab& grab) {
    for (const std::uint8_t keycode : grab.keycodes) {
        for (const std::uint16_t lock : lockVariants()) {
            xcb_ungrab_key(connection_, keycode, root_, grab.mask | lock);
        }
    }
}

void XcbHotKeyService::readEvents() {
    if (!connection_) {
        return;
    }
    // Drains the queue fully: the notifier reports the socket, not events xcb has already read
    // into memory.
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(connection_)}) {
        switch (event->response_type & 0x7F) {
            case XCB_KEY_PRESS: {
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event.get());
                // Holding a key gives, say, a release and a press both at time 600; that press is
                // skipped, while a new one at 900 passes.
                if (press->detail == lastReleaseKeycode_ && press->time == lastReleaseTime_) {
                    break;  // auto-repeat of a held key: one press toggles once
                }
                // With Num Lock on 0x10, Control pressed under both locks arrives as 0x04 | 0x02 |
                // 0x10 = 0x16 and is reduced to 0x04 before it is compared.
                const std::uint16_t state =
                    press->state & modifierBits & ~(XCB_MOD_MASK_LOCK | masks_.numLock);
                for (const auto& [ref, grab] : grabs_) {
                    if (grab.mask == state && grab.keycodes.contains(press->detail)) {
                        emit pressed(grab.id);
                        // Leaves the loop right after the signal, so it does not step on through
                        // grabs_ if a slot has changed the map.
                        break;
                    }
                }
                break;
            }
            case XCB_KEY_RELEASE: {
                const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event.get());
                lastReleaseKeycode_ = release->detail;
                lastReleaseTime_ = release->time;
                break;
            }
            case XCB_MAPPING_NOTIFY: {
                auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event.get());
                // Without this, later registrations would look keycodes up in the old layout.
                xcb_refresh_keyboard_mapping(symbols_, mapping);
                break;
            }
            default:
                break;
        }
    }
    // Checked after the loop because a null event means either an empty queue or a broken
    // connection.
    if (xcb_connection_has_error(connection_)) {
        // The X server went away: the grabs are gone with it.
        grabs_.clear();
        closeConnection();
    }
}

}  // namespace lk
