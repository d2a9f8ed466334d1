#pragma once

// A global shortcut through the desktop portal (org.freedesktop.portal.GlobalShortcuts), where
// the session offers it: one session, one shortcut bound with a preferred trigger, and a call
// per press. Plasma 6's portal repeats Activated while the keys are held and sends Deactivated
// once at their release: repeats before it are the same press. Everything runs asynchronously on the main thread; the outcome of the
// binding is told in one log line.

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace kelvo::dbus {

class GlobalShortcutsPortal : public QObject
{
    Q_OBJECT

public:
    struct Shortcut
    {
        QString id;
        QString description;
        QString preferredTrigger; // in the portal's notation, "CTRL+ALT+SHIFT+p"
    };

    GlobalShortcutsPortal(Shortcut shortcut, std::function<void()> onActivated,
                          std::function<void(std::string_view)> log);
    ~GlobalShortcutsPortal() override;

    void bind();
    bool isBound() const { return m_bound; }

private Q_SLOTS:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void shortcutsChanged(const QDBusMessage& message);
    void activated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                   const QVariantMap& options);
    void deactivated(const QDBusObjectPath& session, const QString& shortcutId, qulonglong timestamp,
                     const QVariantMap& options);

private:
    void createSession();
    // Portal requests answer through a Response signal on a path made of our bus name and a
    // token; the signal is connected before the call so that no answer is missed.
    QString requestPath(const QString& token) const;
    void expectResponse(const QString& path, const char* slot);
    void forgetResponse();
    void awaitRequest(const QDBusPendingCall& call, const QString& refusal);
    void notGranted(const QString& why);
    // Our shortcut in a list the portal sent: logged as bound.
    bool takeGrant(const QVariant& shortcuts);

    Shortcut m_shortcut;
    std::function<void()> m_onActivated;
    std::function<void(std::string_view)> m_log;
    QString m_responsePath;
    const char* m_responseSlot = nullptr;
    QString m_sessionHandle;
    bool m_bound = false;
    // The last Activated of the press held now; none after its Deactivated. A portal that sends
    // no Deactivated ends a press when no repeat has come for longer than any repeat delay.
    std::optional<std::chrono::steady_clock::time_point> m_heldSince;
};

} // namespace kelvo::dbus
