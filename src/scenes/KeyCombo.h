// One global keyboard shortcut as stored with a scene: a macOS virtual key code, macOS
// modifier flags and the key's text. The platform layer translates codes and flags.
#pragma once

#include <QString>
#include <cstdint>

namespace lk {

struct KeyCombo {
    // Modifier flags of a key event, as the recorder stores them.
    static constexpr std::uint64_t control = 0x40000;
    static constexpr std::uint64_t option = 0x80000;
    static constexpr std::uint64_t shift = 0x20000;
    static constexpr std::uint64_t command = 0x100000;

    std::uint32_t keyCode = 0;
    std::uint64_t modifiers = 0;
    QString key;  // shown to the user only

    // The desktop's way of writing a shortcut: "Super+Ctrl+Alt+Shift+K", the names of the
    // flags that are set in that order, then the key ("Space", "Tab" … for keys that type
    // blanks or control characters).
    QString display() const;

    bool operator==(const KeyCombo&) const = default;
};

}  // namespace lk
