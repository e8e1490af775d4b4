// A switch that opens the program at login through the login item. A change asks the system
// to register (or unregister), then reads the status back, so the switch always shows the real
// state: a registration that fails turns it back off, and that correction is itself handled
// once more (an unregistration follows).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

namespace lk {

class LoginItem;

class LoginSwitch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window that shows it")
    Q_PROPERTY(bool on READ isOn WRITE set NOTIFY onChanged)
public:
    // Reads the status now.
    explicit LoginSwitch(LoginItem& item, QObject* parent = nullptr);

    bool isOn() const { return on_; }
    // Any change, whether the user's or the read-back's, asks the system again.
    void set(bool on);

signals:
    void onChanged();

private:
    void apply(bool on, bool again);

    LoginItem& item_;
    bool on_ = false;
};

}  // namespace lk
