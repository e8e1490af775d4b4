// Launch at login as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<our id>.desktop.
// Enabled while our entry is there and not hidden or switched off by the session.
#pragma once

#include <QString>

#include "platform/LoginItem.h"

namespace lk {

class LinuxLoginItem : public LoginItem {
public:
    struct Options {
        QString autostartFolder;  // $XDG_CONFIG_HOME/autostart
        QString desktopId;        // the entry's file name without ".desktop"
        QString name;
        QString executable;  // what the session starts
        QString icon;
        // The session's folder, our id and program.
        static Options current();
    };

    explicit LinuxLoginItem(Options options);

    LoginItemStatus status() const override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    QString entryPath() const;
    // The autostart entry we write.
    QByteArray entryText() const;

private:
    std::optional<QString> writeEntry();
    Options options_;
};

}  // namespace lk
