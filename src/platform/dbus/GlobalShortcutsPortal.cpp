/*
 * Obtains one global shortcut through a chain of asynchronous steps: bind() checks that the portal
 * has the interface, createSession() opens a session, sessionCreated() subscribes to the portal's
 * signals and asks for the binding, and shortcutsBound() looks for the grant. Each of the two
 * requests runs through expectResponse() first and awaitRequest() second, and m_responsePath names
 * the one request still open. A step that fails ends the chain in notGranted(). From then on
 * m_sessionHandle ties incoming signals to this session, and m_heldSince folds repeated
 * activations into one press.
 */
#include "platform/dbus/GlobalShortcutsPortal.h"

#include "platform/dbus/SessionBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRandomGenerator>

#include <string>

namespace {

// One entry of the portal's a(sa{sv}) shortcut lists.
struct PortalShortcut
{
    QString id;
    QVariantMap properties;
};

// Writes the (sa{sv}) structure. Qt derives the D-Bus signature from this operator, so the field
// order must stay the same here and in the reading operator below.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro has to stand at global scope, which is why the struct is declared outside kelvo::dbus.
Q_DECLARE_METATYPE(PortalShortcut)

namespace kelvo::dbus {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Longer than any keyboard's repeat delay and interval.
constexpr std::chrono::milliseconds longestRepeatGap{1000};

// A fresh random number gives each request a path of its own; 42 makes "kelvostatus42", whose
// letters and digits are all allowed in an object path.
QString newToken()
{
    return QStringLiteral("kelvostatus%1").arg(QRandomGenerator::global()->generate());
}

QString errorName(const QDBusPendingCall& call)
{
    return call.error().name();
}

} // namespace

GlobalShortcutsPortal::GlobalShortcutsPortal(Shortcut shortcut, std::function<void()> onActivated,
                                             std::function<void(std::string_view)> log)
    : m_shortcut(std::move(shortcut)), m_onActivated(std::move(onActivated)), m_log(std::move(log))
{
    // Both the element and the list must be registered before BindShortcuts can carry the list as
    // an argument.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
}

GlobalShortcutsPortal::~GlobalShortcutsPortal()
{
    forgetResponse();
}

void GlobalShortcutsPortal::bind()
{
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected()) {
        notGranted(QStringLiteral("no session bus"));
        return;
    }
    // The interface's version property tells whether this session's portal has it at all.
    QDBusMessage probe = QDBusMessage::createMethodCall(portalService, portalPath,
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
    probe << shortcutsInterface << QStringLiteral("version");
    // The watcher is a child of this object, so a reply that arrives after destruction runs
    // nothing. The value of the property is not read; only an error matters.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(probe), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            notGranted(QStringLiteral("not offered (%1)").arg(errorName(*w)));
            return;
        }
        createSession();
    });
}

void GlobalShortcutsPortal::createSession()
{
    const QString token = newToken();
    expectResponse(requestPath(token), SLOT(sessionCreated(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface,
                                                       QStringLiteral("CreateSession"));
    // KDE names the shortcuts' entry in its settings after the application id and this token:
    // a fixed token keeps the user's assignment from one start to the next.
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("kelvostatus")}};
    awaitRequest(sessionBus().asyncCall(call), QStringLiteral("session refused"));
}

void GlobalShortcutsPortal::sessionCreated(uint response, const QVariantMap& results)
{
    // Done before anything else, so that a method reply arriving after this signal finds a
    // different m_responsePath in awaitRequest() and leaves the next request alone.
    forgetResponse();
    // The handle is a string in the interface's first version, an object path in later ones.
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // A missing handle gives an invalid variant, hence an empty string, and counts as a refusal
    // below even when the response is 0.
    m_sessionHandle = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    if (response != 0 || m_sessionHandle.isEmpty()) {
        notGranted(QStringLiteral("session refused (response %1)").arg(response));
        return;
    }
    QDBusConnection bus = sessionBus();
    // Connected once the handle is known, since the slots compare against it, and before
    // BindShortcuts is sent, so that no early activation or change is lost.
    bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Deactivated"), this,
                SLOT(deactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
                SLOT(shortcutsChanged(QDBusMessage)));

    const QString token = newToken();
    expectResponse(requestPath(token), SLOT(shortcutsBound(uint, QVariantMap)));
    const QList<PortalShortcut> shortcuts{
        {m_shortcut.id,
         {{QStringLiteral("description"), m_shortcut.description},
          {QStringLiteral("preferred_trigger"), m_shortcut.preferredTrigger}}}};
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_sessionHandle)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    awaitRequest(bus.asyncCall(call), QStringLiteral("binding refused"));
}

void GlobalShortcutsPortal::shortcutsBound(uint response, const QVariantMap& results)
{
    forgetResponse();
    if (response != 0) {
        notGranted(QStringLiteral("binding refused (response %1)").arg(response));
        return;
    }
    // Response 0 only says that the request went through; the shortcut counts as bound only if its
    // id is in the returned list.
    if (!takeGrant(results.value(QStringLiteral("shortcuts"))))
        notGranted(QStringLiteral("no binding granted"));
}

// KDE answers a first binding with an empty list and lets the user assign the keys in its
// shortcut settings; the assignment arrives later as ShortcutsChanged.
void GlobalShortcutsPortal::shortcutsChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    // Once bound, later changes are ignored. The size check protects the read of the second
    // argument, the shortcut list.
    if (m_bound || arguments.size() < 2 || arguments.at(0).value<QDBusObjectPath>().path() != m_sessionHandle)
        return;
    takeGrant(arguments.at(1));
}

bool GlobalShortcutsPortal::takeGrant(const QVariant& shortcuts)
{
    // A missing or differently typed value casts to an empty list, so the loop is skipped and the
    // result is false.
    for (const PortalShortcut& s : qdbus_cast<QList<PortalShortcut>>(shortcuts)) {
        if (s.id != m_shortcut.id)
            continue;
        m_bound = true;
        const QString trigger = s.properties.value(QStringLiteral("trigger_description")).toString();
        const std::string line = "GlobalShortcuts portal: \"" + m_shortcut.description.toStdString() + "\" bound to " +
                                 (trigger.isEmpty() ? m_shortcut.preferredTrigger : trigger).toStdString();
        m_log(line);
        return true;
    }
    return false;
}

void GlobalShortcutsPortal::activated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong,
                                      const QVariantMap&)
{
    if (session.path() != m_sessionHandle || shortcutId != m_shortcut.id)
        return;
    const auto now = std::chrono::steady_clock::now();
    // Each Activated moves the time forward, so the gap is measured from the last repeat, not from
    // the start of the press. Signals at 0, 600 and 630 ms make one call; without a Deactivated,
    // one at 1700 ms comes 1070 ms after the last and is a new press.
    const bool repeat = m_heldSince && now - *m_heldSince < longestRepeatGap;
    m_heldSince = now;
    if (!repeat && m_onActivated)
        m_onActivated();
}

void GlobalShortcutsPortal::deactivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong,
                                        const QVariantMap&)
{
    // Clearing the time lets a quick second press count: pressed again 100 ms after release, it is
    // no repeat although the gap is under the limit.
    if (session.path() == m_sessionHandle && shortcutId == m_shortcut.id)
        m_heldSince.reset();
}

// The call's reply names the request; its answer comes later as a Response signal.
void GlobalShortcutsPortal::awaitRequest(const QDBusPendingCall& call, const QString& refusal)
{
    // The path is copied because the Response signal can overtake the method's reply. By then
    // m_responsePath is empty or already belongs to the next request, and the comparison below
    // detects both.
    const QString expected = m_responsePath;
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, expected, refusal](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (m_responsePath != expected)
            return; // answered already
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            forgetResponse();
            notGranted(QStringLiteral("%1 (%2)").arg(refusal, reply.error().name()));
        } else if (reply.value().path() != expected) {
            // Older portals choose the path themselves.
            expectResponse(reply.value().path(), m_responseSlot);
        }
    });
}

QString GlobalShortcutsPortal::requestPath(const QString& token) const
{
    QString sender = sessionBus().baseService();
    // Drops the leading colon and replaces the dots: ":1.42" becomes "1_42", giving
    // ".../request/1_42/" followed by the token. This must match the portal's own rule, or the
    // Response is awaited on the wrong path.
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void GlobalShortcutsPortal::expectResponse(const QString& path, const char* slot)
{
    // Only one path is remembered, so the old subscription has to go before the path is
    // overwritten; afterwards it could no longer be disconnected.
    forgetResponse();
    m_responsePath = path;
    m_responseSlot = slot;
    sessionBus().connect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                                          slot);
}

void GlobalShortcutsPortal::forgetResponse()
{
    // An empty path means that no request is open, which makes repeated calls harmless, including
    // the one from the destructor.
    if (m_responsePath.isEmpty())
        return;
    // Disconnecting needs the same path and slot as the connect. m_responseSlot keeps its value
    // afterwards, so awaitRequest() can pass it on when the request moves to another path.
    sessionBus().disconnect(portalService, m_responsePath, requestInterface,
                                             QStringLiteral("Response"), this, m_responseSlot);
    m_responsePath.clear();
}

// Only logs: session and signal subscriptions stay as they are, so after an empty first grant a
// later ShortcutsChanged can still bind the shortcut.
void GlobalShortcutsPortal::notGranted(const QString& why)
{
    m_log("GlobalShortcuts portal: " + why.toStdString() + "; the hot key works through the key grab and " +
          "kelvostatus --toggle");
}

} // namespace kelvo::dbus
