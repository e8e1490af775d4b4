/*
 * Keeps one portal session in step with a wanted set of shortcuts, through a chain of D-Bus steps.
 * setShortcuts() stores the set and queues bindNow(), which drops the old session and asks for a
 * new one; onSessionCreated() sends the set into it, and onBound() calls bindNow() again for a set
 * that changed meanwhile. busy_ holds a second chain back while a Response is awaited, and dirty_
 * remembers that there is a newer set to send. Presses pass through onActivated() only for the
 * current session.
 */
#include "platform/linux/x11/PortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QTimer>

#include "base/Log.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
// The portal may be started on demand; a desktop that takes longer has none to offer.
constexpr int kProbeTimeoutMs = 1500;

// One entry of the portal's a(sa{sv}) shortcut list.
struct PortalEntry {
    QString id;
    QVariantMap properties;
};

}  // namespace

Q_DECLARE_METATYPE(PortalEntry)

QDBusArgument& operator<<(QDBusArgument& out, const PortalEntry& entry) {
    // The structure brackets make each entry one (sa{sv}); without them the string and the map
    // would go out as two separate values.
    out.beginStructure();
    out << entry.id << entry.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalEntry& entry) {
    in.beginStructure();
    in >> entry.id >> entry.properties;
    in.endStructure();
    return in;
}

namespace lk {

bool PortalShortcuts::isPresent(QDBusConnection bus) {
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, kProbeTimeoutMs);
    // An error reply, which also stands for a timeout or an unknown interface, has another type
    // and counts as no portal.
    return reply.type() == QDBusMessage::ReplyMessage;
}

PortalShortcuts::PortalShortcuts(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    // The D-Bus marshaller finds the stream operators above through this registration; without it
    // the list in the BindShortcuts arguments could not be sent.
    qDBusRegisterMetaType<PortalEntry>();
    qDBusRegisterMetaType<QList<PortalEntry>>();
    bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                 SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
}

PortalShortcuts::~PortalShortcuts() {
    closeSession();
}

void PortalShortcuts::setShortcuts(QList<Shortcut> shortcuts) {
    // An equal set, order included, keeps its session, so the user is not asked again for nothing.
    if (shortcuts == shortcuts_) {
        return;
    }
    shortcuts_ = std::move(shortcuts);
    dirty_ = true;
    // Registrations come in a burst (all of them after every change of the scenes): bind once.
    if (!bindQueued_) {
        bindQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            bindQueued_ = false;
            bindNow();
        });
    }
}

void PortalShortcuts::closeSession() {
    if (session_.isEmpty()) {
        return;
    }
    bus_.asyncCall(QDBusMessage::createMethodCall(kService, session_,
                                                  QStringLiteral("org.freedesktop.portal.Session"),
                                                  QStringLiteral("Close")));
    // Cleared without waiting for the reply, so a late press from the old session no longer
    // matches in onActivated().
    session_.clear();
}

bool PortalShortcuts::request(const QString& method, QVariantList arguments, QVariantMap options,
                              const char* slot) {
    const QString token = QStringLiteral("larkspindle%1").arg(nextToken_++);
    // The portal derives the request's object path from the caller's unique name and the token:
    // ":1.42" with token number 3 gives the path ending in /request/1_42/larkspindle3.
    QString sender = bus_.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString path = kPath + QStringLiteral("/request/") + sender + u'/' + token;
    // Subscribed before the call, so a fast answer is not missed.
    bus_.connect(kService, path, kRequest, QStringLiteral("Response"), this, slot);
    options.insert(QStringLiteral("handle_token"), token);
    arguments.append(options);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    // This reply only accepts the request; the outcome arrives later as the Response signal.
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kProbeTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        bus_.disconnect(kService, path, kRequest, QStringLiteral("Response"), this, slot);
        qCWarning(lkKeys).noquote()
            << "The desktop portal refused" << method << "-" << reply.errorMessage();
        return false;
    }
    // The call above blocks without running the event loop, so the slot cannot run before the path
    // it disconnects is stored.
    pendingRequest_ = path;
    return true;
}

void PortalShortcuts::bindNow() {
    if (busy_ || !dirty_) {
        return;
    }
    // Cleared before sending, so a change made while the portal answers sets it again and
    // onBound() starts another round.
    dirty_ = false;
    closeSession();
    if (shortcuts_.isEmpty()) {
        return;
    }
    busy_ = request(
        QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), QStringLiteral("larkspindle%1").arg(nextToken_)}},
        SLOT(onSessionCreated(uint, QVariantMap)));
}

void PortalShortcuts::onSessionCreated(uint response, const QVariantMap& results) {
    bus_.disconnect(kService, pendingRequest_, kRequest, QStringLiteral("Response"), this,
                    SLOT(onSessionCreated(uint, QVariantMap)));
    busy_ = false;
    const QString handle = results.value(QStringLiteral("session_handle")).toString();
    // Zero is the portal's code for success; other values mean the user cancelled or the request
    // ended otherwise.
    if (response != 0 || handle.isEmpty()) {
        qCWarning(lkKeys) << "The desktop portal opened no shortcut session, response" << response;
        return;
    }
    session_ = handle;
    QList<PortalEntry> entries;
    for (const Shortcut& s : std::as_const(shortcuts_)) {
        QVariantMap properties{{QStringLiteral("description"), s.description}};
        if (!s.trigger.isEmpty()) {
            properties.insert(QStringLiteral("preferred_trigger"), s.trigger);
        }
        entries.append({s.id, properties});
    }
    busy_ = request(
        QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session_)), QVariant::fromValue(entries), QString()},
        {}, SLOT(onBound(uint, QVariantMap)));
}

void PortalShortcuts::onBound(uint response, const QVariantMap&) {
    bus_.disconnect(kService, pendingRequest_, kRequest, QStringLiteral("Response"), this,
                    SLOT(onBound(uint, QVariantMap)));
    busy_ = false;
    if (response != 0) {
        qCWarning(lkKeys) << "The desktop portal bound no shortcuts, response" << response;
    }
    // The set changed while the portal was asking: bind the new one.
    bindNow();
}

void PortalShortcuts::onActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                                  const QVariantMap&) {
    if (!session_.isEmpty() && session.path() == session_) {
        emit activated(id);
    }
}

}  // namespace lk
