#include "scenes/KeyCombo.h"

namespace lk {

QString KeyCombo::display() const {
    QString text;
    if (modifiers & control) {
        text += QChar(0x2303);
    }
    if (modifiers & option) {
        text += QChar(0x2325);
    }
    if (modifiers & shift) {
        text += QChar(0x21E7);
    }
    if (modifiers & command) {
        text += QChar(0x2318);
    }
    return text + key;
}

}  // namespace lk
