/*
 * Hands the scripted flag straight to report(), and counts an opening only while the settings are
 * installed.
 */
#include "platform/sim/SimFocusWatcher.h"

namespace lk {

void SimFocusWatcher::setDoNotDisturb(bool on) {
    report(on);
}

bool SimFocusWatcher::canOpenShortcutSettings() const {
    return shortcutSettings_;
}

void SimFocusWatcher::openShortcutSettings() {
    opened_ += shortcutSettings_ ? 1 : 0;
}

}  // namespace lk
