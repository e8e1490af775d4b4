// Do Not Disturb on a Linux desktop. GNOME keeps it as org.gnome.desktop.notifications
// show-banners (false means Do Not Disturb), read and watched through GSettings; KDE and
// other notification servers publish it as the Inhibited property of
// org.freedesktop.Notifications. Either one being on is Do Not Disturb. A desktop with
// neither simply never reports it. The keyboard-shortcut settings are the first of the known
// desktops' settings programs that is installed.
#pragma once

#include <QDBusConnection>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "platform/FocusWatcher.h"

class QDBusServiceWatcher;
struct _GSettings;

namespace lk {

class LinuxFocusWatcher : public FocusWatcher {
    Q_OBJECT
public:
    struct Options {
        QDBusConnection bus;
        // Program and arguments that open the keyboard-shortcut settings; none when no
        // desktop's settings program is installed.
        std::optional<QStringList> shortcutSettings;
        // The session bus and whichever settings program this machine has.
        static Options current();
    };

    static inline const QString notificationsService =
        QStringLiteral("org.freedesktop.Notifications");
    static inline const QString notificationsPath =
        QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString gnomeSchema = QStringLiteral("org.gnome.desktop.notifications");
    static inline const QString gnomeKey = QStringLiteral("show-banners");

    explicit LinuxFocusWatcher(Options options = Options::current());
    ~LinuxFocusWatcher() override;

    bool canOpenShortcutSettings() const override { return shortcutSettings_.has_value(); }
    void openShortcutSettings() override;

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    static void onSettingChanged(_GSettings* settings, const char* key, void* self);
    void readBanners();
    void readInhibited();
    void setInhibited(bool inhibited);
    void update();

    QDBusConnection bus_;
    std::optional<QStringList> shortcutSettings_;
    _GSettings* settings_ = nullptr;
    unsigned long changedHandler_ = 0;
    QDBusServiceWatcher* serviceWatcher_ = nullptr;
    bool bannersOff_ = false;
    bool inhibited_ = false;
};

}  // namespace lk
