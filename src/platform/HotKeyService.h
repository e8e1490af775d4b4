// The global-hot-key seam, shaped like the system service the hot-key centre was designed
// for: register a key code with modifier bits under an identifier pair, unregister by
// reference, and one handler that hears every press. Presses arrive on the main thread.
#pragma once

#include <QObject>
#include <cstdint>
#include <optional>

namespace lk {

// Modifier bits a registration takes (the classic toolbox values).
namespace HotKeyModifier {
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
}  // namespace HotKeyModifier

// The (signature, id) pair every hot key carries.
struct HotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;
    bool operator==(const HotKeyID&) const = default;
};

// Identifies one successful registration for unregistering; never 0.
using HotKeyRef = std::uint64_t;

struct HotKeyRegistration {
    // 0 is success; anything else is a refusal (the key is taken, or there is no service).
    std::int32_t status = 0;
    std::optional<HotKeyRef> ref;
    bool operator==(const HotKeyRegistration&) const = default;
};

class HotKeyService : public QObject {
    Q_OBJECT
public:
    // Status of a key another client already holds, and of a session without the service.
    static constexpr std::int32_t refusedStatus = -9878;
    static constexpr std::int32_t unavailableStatus = -9874;

    using QObject::QObject;
    ~HotKeyService() override = default;

    // `keyCode` is a macOS virtual key code, `modifiers` a set of HotKeyModifier bits.
    virtual HotKeyRegistration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                              HotKeyID id) = 0;
    // Unknown references are ignored.
    virtual void unregisterHotKey(HotKeyRef ref) = 0;

signals:
    // One press of a registered hot key, on the main thread.
    void pressed(lk::HotKeyID id);
};

}  // namespace lk

Q_DECLARE_METATYPE(lk::HotKeyID)
