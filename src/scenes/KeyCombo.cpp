/*
 * Writes a shortcut as text by testing the modifier flags in a fixed order and joining their names
 * and the key's with plus signs. Modifiers 0x120000 with a blank as key give "Super+Shift+Space".
 */
#include "scenes/KeyCombo.h"

#include <QStringList>

namespace lk {

namespace {

// Keys whose characters do not show.
QString keyName(const QString& key) {
    // Longer names such as "F5" pass unchanged, and so does an empty key, which keeps front() from
    // being called on an empty string.
    if (key.size() != 1) {
        return key;
    }
    switch (key.front().unicode()) {
        case u' ':
            return QStringLiteral("Space");
        case u'\t':
            return QStringLiteral("Tab");
        case u'\r':
            return QStringLiteral("Return");
        case u'\b':
            return QStringLiteral("Backspace");
        case 0x7F:
            return QStringLiteral("Delete");
        default:
            return key;
    }
}

}  // namespace

QString KeyCombo::display() const {
    QStringList parts;
    if (modifiers & command) {
        parts << QStringLiteral("Super");
    }
    if (modifiers & control) {
        parts << QStringLiteral("Ctrl");
    }
    if (modifiers & option) {
        parts << QStringLiteral("Alt");
    }
    if (modifiers & shift) {
        parts << QStringLiteral("Shift");
    }
    parts << keyName(key);
    return parts.join(u'+');
}

}  // namespace lk
