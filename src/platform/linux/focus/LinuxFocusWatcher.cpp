/*
 * Combines two independent sources of Do Not Disturb, a GSettings key and a D-Bus property, into
 * one reported state. Each has its own flag, set by a first read and then by change signals, and
 * every new reading goes through update(), which reports the two joined. A source that is missing
 * leaves its flag false. The D-Bus read is asynchronous, so its answer comes after the constructor
 * has returned.
 */
#include "platform/linux/focus/LinuxFocusWatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "base/Log.h"

// gio's headers use "signals" as a name.
#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS

namespace lk {

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString inhibitedProperty = QStringLiteral("Inhibited");
// A call unanswered for this long ends as an error, which readInhibited() takes as not inhibited.
constexpr int readTimeoutMs = 2000;

}  // namespace

// The order of the list decides, not the desktop that is running: with both GNOME's and KDE's
// programs installed, GNOME's is used.
LinuxFocusWatcher::Options LinuxFocusWatcher::Options::current() {
    Options options{QDBusConnection::sessionBus(), std::nullopt};
    // GNOME, KDE, Xfce, Cinnamon, MATE: each desktop's own page of keyboard shortcuts.
    const QList<QStringList> known = {
        {QStringLiteral("gnome-control-center"), QStringLiteral("keyboard")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_keys")},
        {QStringLiteral("xfce4-keyboard-settings")},
        {QStringLiteral("cinnamon-settings"), QStringLiteral("keyboard")},
        {QStringLiteral("mate-keybinding-properties")},
    };
    for (const QStringList& command : known) {
        if (!QStandardPaths::findExecutable(command.first()).isEmpty()) {
            options.shortcutSettings = command;
            break;
        }
    }
    return options;
}

LinuxFocusWatcher::LinuxFocusWatcher(Options options)
    : bus_(std::move(options.bus)), shortcutSettings_(std::move(options.shortcutSettings)) {
    // Looking the schema up first: g_settings_new aborts the program on a missing schema.
    if (GSettingsSchemaSource* source = g_settings_schema_source_get_default()) {
        GSettingsSchema* schema =
            g_settings_schema_source_lookup(source, gnomeSchema.toUtf8().constData(), TRUE);
        // The key is checked as well, since GSettings also aborts when a key the schema lacks is
        // read.
        if (schema && g_settings_schema_has_key(schema, gnomeKey.toUtf8().constData())) {
            settings_ = g_settings_new_full(schema, nullptr, nullptr);
            const QByteArray signal = "changed::" + gnomeKey.toUtf8();
            changedHandler_ =
                g_signal_connect(settings_, signal.constData(),
                                 G_CALLBACK(&LinuxFocusWatcher::onSettingChanged), this);
            // Must follow the connect: GSettings emits `changed` for a key only once it has been
            // read with a handler connected. It also gives the starting value.
            readBanners();
        }
        // The settings object holds its own reference; this drops the one from the lookup.
        if (schema) {
            g_settings_schema_unref(schema);
        }
    }

    if (bus_.isConnected()) {
        serviceWatcher_ = new QDBusServiceWatcher(
            notificationsService, bus_,
            QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
            this);
        connect(serviceWatcher_, &QDBusServiceWatcher::serviceRegistered, this,
                &LinuxFocusWatcher::readInhibited);
        // A server that exits sends no property change, so without this its last `true` would
        // stay.
        connect(serviceWatcher_, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { setInhibited(false); });
        bus_.connect(notificationsService, notificationsPath, propertiesInterface,
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        // Signals tell only of changes, so the present value is asked for, after subscribing so
        // that no change falls in between.
        readInhibited();
    }
}

// The handler holds a plain pointer to this object, so it is disconnected before the reference is
// dropped.
LinuxFocusWatcher::~LinuxFocusWatcher() {
    if (settings_) {
        g_signal_handler_disconnect(settings_, changedHandler_);
        g_object_unref(settings_);
    }
}

void LinuxFocusWatcher::onSettingChanged(GSettings*, const char*, void* self) {
    // Delivered by the main context Qt's event loop runs, so on the main thread.
    static_cast<LinuxFocusWatcher*>(self)->readBanners();
}

// Needs `settings_`, so it is called only where the constructor has made it.
void LinuxFocusWatcher::readBanners() {
    bannersOff_ = !g_settings_get_boolean(settings_, gnomeKey.toUtf8().constData());
    update();
}

void LinuxFocusWatcher::readInhibited() {
    QDBusMessage get = QDBusMessage::createMethodCall(notificationsService, notificationsPath,
                                                      propertiesInterface, QStringLiteral("Get"));
    // The interface has the same name as the service, so the one constant serves for both.
    get << notificationsService << inhibitedProperty;
    // Asking must not start a notification server that is not running.
    get.setAutoStartService(false);
    // With this object as parent and context, an answer can't reach it after it is destroyed.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get, readTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                // A server without the property (GNOME's) is no Do Not Disturb of its own.
                setInhibited(!reply.isError() && reply.value().variant().toBool());
            });
}

void LinuxFocusWatcher::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                            const QStringList& invalidated) {
    // The subscription matches any interface on the notifications object, so others are dropped
    // here.
    if (interface != notificationsService) {
        return;
    }
    // A server may send the new value or only name the property as invalidated; then the value has
    // to be asked for.
    if (const auto it = changed.constFind(inhibitedProperty); it != changed.constEnd()) {
        setInhibited(it->toBool());
    } else if (invalidated.contains(inhibitedProperty)) {
        readInhibited();
    }
}

void LinuxFocusWatcher::setInhibited(bool inhibited) {
    inhibited_ = inhibited;
    update();
}

// The flags are kept apart so that one going off does not hide the other: with banners off,
// `inhibited_` turning false still reports true.
void LinuxFocusWatcher::update() {
    report(bannersOff_ || inhibited_);
}

void LinuxFocusWatcher::openShortcutSettings() {
    if (!shortcutSettings_) {
        return;
    }
    const QStringList& command = *shortcutSettings_;
    // Detached, so the settings window does not depend on this program staying open.
    if (!QProcess::startDetached(command.first(), command.mid(1))) {
        qCWarning(lkDesktop) << "could not open the keyboard-shortcut settings:" << command.first();
    }
}

}  // namespace lk
