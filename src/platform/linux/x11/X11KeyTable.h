// Translation of stored shortcuts to X11: macOS virtual key codes (positions on the US
// layout) to keysyms, and hot-key modifier bits to X modifier masks.
#pragma once

#include <cstdint>
#include <optional>

namespace lk {

struct X11KeyTable {
    // Where the desktop put Alt, Super and Num Lock among Mod1..Mod5.
    struct ModifierMasks {
        std::uint16_t alt = 0x08;      // Mod1
        std::uint16_t super = 0x40;    // Mod4
        std::uint16_t numLock = 0x10;  // Mod2
        bool operator==(const ModifierMasks&) const = default;
    };

    // The unshifted keysym of the key, or none for a key the table does not know.
    static std::optional<std::uint32_t> keysym(std::uint32_t macKeyCode);
    // The other way, for a key event's keysym (either case of a letter); none for keys that
    // are not in the table.
    static std::optional<std::uint32_t> macKeyCode(std::uint32_t keysym);
    // Control, Shift, Alt (option) and Super (command) masks for HotKeyModifier bits.
    static std::uint16_t mask(std::uint32_t modifiers, const ModifierMasks& masks);
};

}  // namespace lk
