#pragma once

// The running program on the session bus: one object with Toggle and ShowCurrentSurface (also
// with an activation token: ShowCurrentSurfaceWithToken) under
// a well-known name. Owning the name is what makes a program the one instance of the session;
// whoever gets it first wins, the name is never queued for or handed over. Further interfaces
// of the same object (the status) are adaptors with this object as their parent.

#include <QDBusContext>
#include <QObject>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kelvo::dbus {

class InstanceService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kelvostatus.KelvoStatus")

public:
    enum class Claim {
        owned,            // this program is the session's instance
        runningElsewhere, // another program holds the name
        noBus,            // no session bus: run alone
    };

    struct Requests
    {
        std::function<void()> toggle;
        // With the caller's activation token, empty where it had none.
        std::function<void(const std::string& activationToken)> showCurrentSurface;
    };

    InstanceService();
    ~InstanceService() override;

    Claim claim();
    // The call being served, for the adaptors: Qt gives their calls' context to this object.
    const QDBusContext& callContext() const { return *this; }
    // Requests are carried out from now on; those that came while the program was still
    // launching are carried out now, in order.
    void serve(Requests requests);

public Q_SLOTS:
    void Toggle();
    void ShowCurrentSurface();
    void ShowCurrentSurfaceWithToken(const QString& activationToken);

private:
    enum class Kind { toggle, showCurrentSurface };
    using Request = std::pair<Kind, std::string>;
    void received(Request request);
    void carryOut(const Request& request);

    bool m_registered = false;
    bool m_serving = false;
    Requests m_requests;
    std::vector<Request> m_pending;
};

} // namespace kelvo::dbus
