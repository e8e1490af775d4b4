// The focus seam: whether the desktop's Do Not Disturb is on, told on every change, and the
// desktop's own keyboard-shortcut settings, where a user binds a key to a scene URL for any
// other automation. Signals are emitted on the main thread.
#pragma once

#include <QObject>

#include "base/Assign.h"

namespace lk {

class FocusWatcher : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool doNotDisturb READ doNotDisturb NOTIFY doNotDisturbChanged)
public:
    using QObject::QObject;
    ~FocusWatcher() override = default;

    bool doNotDisturb() const { return doNotDisturb_; }

    // Whether the desktop has keyboard-shortcut settings we can open.
    virtual bool canOpenShortcutSettings() const = 0;
    // Fire and forget; nothing happens when there are none.
    virtual void openShortcutSettings() = 0;

signals:
    void doNotDisturbChanged(bool on);

protected:
    // Faces report what the desktop says; only a real change is told.
    void report(bool on) {
        if (assign(doNotDisturb_, on)) {
            emit doNotDisturbChanged(on);
        }
    }

private:
    bool doNotDisturb_ = false;
};

}  // namespace lk
