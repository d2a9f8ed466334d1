#include "shell/RunningInstance.h"

#include "base/Debug.h"
#include "base/Format.h"
#include "platform/dbus/InstanceClient.h"
#include "platform/dbus/InstanceService.h"
#include "platform/dbus/SessionBus.h"
#include "platform/dbus/StatusWatch.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kelvo {

namespace {

using dbus::InstanceClient;

void sayFault(const std::string& line)
{
    std::fputs(RunningInstance::faultLine(line).c_str(), stderr);
}

std::string noBusReason()
{
    if (dbus::sessionBusSilent())
        return "the session bus did not answer within " + std::to_string(dbus::busDeadlineMs / 1000) + " s";
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return "no session bus (DBUS_SESSION_BUS_ADDRESS unset)";
    return "the session bus cannot be reached";
}

// A name whose owner goes away between our claim and our request is free again: try the
// claim once more. Bounded, so that a bus in a strange state cannot keep us here.
constexpr int claimAttempts = 3;

} // namespace

std::string RunningInstance::faultLine(std::string_view why)
{
    return "kelvostatus: " + printable(why) + "\n";
}

int RunningInstance::toggle(int argc, char** argv)
{
    dbus::sessionBusSilent();
    QCoreApplication app(argc, argv);
    const InstanceClient::Result result = InstanceClient::toggle();
    switch (result.outcome) {
    case InstanceClient::Outcome::done:
        return 0;
    case InstanceClient::Outcome::notRunning:
        sayFault("KelvoStatus is not running in this session");
        break;
    case InstanceClient::Outcome::noBus:
        sayFault(noBusReason() + ", so no running KelvoStatus can be asked");
        break;
    case InstanceClient::Outcome::failed:
        sayFault("the running KelvoStatus did not switch modes (" + result.error + ")");
        break;
    }
    return 1;
}

namespace {

// False once standard output is gone (the bar that read it has quit).
bool put(const std::string& output)
{
    return std::fputs(output.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}

} // namespace

int RunningInstance::status(int argc, char** argv, StatusFormat::Kind kind, bool watch)
{
    // A closed pipe ends the watch through a failed write, not through the signal.
    std::signal(SIGPIPE, SIG_IGN);
    dbus::sessionBusSilent();
    QCoreApplication app(argc, argv);
    const bool bar = kind == StatusFormat::Kind::waybar;
    const auto stopped = [bar](const std::string& why) {
        sayFault(why);
        if (bar)
            put(StatusFormat::waybarStopped());
        return StatusFormat::notRunning;
    };
    const auto readable = [](const std::string& json) { return StatusFormat::parse(json); };

    // Subscribed before the state is asked for, so that no update falls between the two; the
    // updates are printed from the event loop, after the state.
    dbus::StatusWatch follow(
        [kind, &readable](const QString& snapshot) {
            // An update that cannot be read is skipped; the next one will do.
            if (const auto next = readable(snapshot.toStdString()); next && !put(StatusFormat::format(kind, *next)))
                QCoreApplication::exit(1);
        },
        [&stopped] { QCoreApplication::exit(stopped("KelvoStatus has ended")); });
    const bool following = watch && follow.start();

    const InstanceClient::Result result = InstanceClient::snapshot();
    switch (result.outcome) {
    case InstanceClient::Outcome::done:
        break;
    case InstanceClient::Outcome::notRunning:
        return stopped("KelvoStatus is not running in this session");
    case InstanceClient::Outcome::noBus:
        return stopped(noBusReason() + ", so no running KelvoStatus can be asked");
    case InstanceClient::Outcome::failed:
        return stopped("the running KelvoStatus did not tell its state (" + result.error + ")");
    }
    const std::optional<QJsonObject> state = readable(result.value);
    if (!state)
        return stopped("the running KelvoStatus told a state that cannot be read");
    if (!put(StatusFormat::format(kind, *state)))
        return 1;
    if (!watch)
        return StatusFormat::exitStatus(*state);

    if (!following)
        return stopped(noBusReason() + ", so no running KelvoStatus can be followed");
    return app.exec();
}

std::optional<int> RunningInstance::claimOrHandOver(dbus::InstanceService& service)
{
    if (dbus::sessionBusSilent())
        dlog([] { return noBusReason() + "; running without it"; });
    for (int attempt = 0; attempt < claimAttempts; ++attempt) {
        if (service.claim() != dbus::InstanceService::Claim::runningElsewhere)
            return std::nullopt;
        const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
        const InstanceClient::Result result = InstanceClient::showCurrentSurface(token ? token : "");
        switch (result.outcome) {
        case InstanceClient::Outcome::done:
            dlog([] { return std::string("KelvoStatus already runs in this session; asked it to come forward"); });
            return 0;
        case InstanceClient::Outcome::notRunning:
            continue;
        case InstanceClient::Outcome::noBus:
            return std::nullopt;
        case InstanceClient::Outcome::failed:
            sayFault("another KelvoStatus runs in this session but does not answer (" + result.error + ")");
            return 1;
        }
    }
    // The name keeps changing hands: run alone rather than not at all.
    return std::nullopt;
}

} // namespace kelvo
