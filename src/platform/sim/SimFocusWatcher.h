// Simulated Do Not Disturb: a flag the test sets, and keyboard-shortcut settings that are
// installed or not and count how often they were opened.
#pragma once

#include "platform/FocusWatcher.h"

namespace lk {

class SimFocusWatcher : public FocusWatcher {
    Q_OBJECT
public:
    using FocusWatcher::FocusWatcher;

    void setDoNotDisturb(bool on);

    void setShortcutSettingsInstalled(bool installed) { shortcutSettings_ = installed; }
    int shortcutSettingsOpened() const { return opened_; }

    bool canOpenShortcutSettings() const override;
    void openShortcutSettings() override;

private:
    bool shortcutSettings_ = true;
    int opened_ = 0;
};

}  // namespace lk
