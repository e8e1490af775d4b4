// Global shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts), for
// Wayland sessions where X grabs only see keys typed into X windows. The portal binds a whole
// set at once in a session of its own and may ask the user, so the set is bound again, in a
// new session, whenever it changes; presses arrive as the shortcut's id.
#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace lk {

class PortalShortcuts : public QObject {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;
        QString description;
        QString trigger;  // the preferred trigger ("CTRL+ALT+1"); empty lets the user choose
        bool operator==(const Shortcut&) const = default;
    };

    // Whether `bus` has a desktop portal that offers global shortcuts; bounded, never hangs.
    static bool isPresent(QDBusConnection bus);

    explicit PortalShortcuts(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalShortcuts() override;

    // Replaces the bound set; the portal hears of it once the caller's burst of changes is over.
    void setShortcuts(QList<Shortcut> shortcuts);

signals:
    void activated(const QString& id);

private slots:
    void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                     const QVariantMap& options);
    void onSessionCreated(uint response, const QVariantMap& results);
    void onBound(uint response, const QVariantMap& results);

private:
    void bindNow();
    void closeSession();
    // Calls `method` on the portal with a fresh request token; `slot` hears its Response.
    bool request(const QString& method, QVariantList arguments, QVariantMap options,
                 const char* slot);

    QDBusConnection bus_;
    QList<Shortcut> shortcuts_;
    QString session_;
    QString pendingRequest_;
    bool bindQueued_ = false;
    bool busy_ = false;
    bool dirty_ = false;
    int nextToken_ = 1;
};

}  // namespace lk
