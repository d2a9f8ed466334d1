/*
 * Turns times and check results into the strip's short texts: the two stamp classes build a
 * formatter once and reuse it for each call, while the free functions work from their arguments
 * alone.
 */
#include "overlay/StatusSummary.h"

#include "base/Format.h"

namespace kelvo {

UpdateStamp::UpdateStamp(const std::string& locale) : m_formatter(DateFormatter::withPattern(timestampPattern, locale))
{
}

std::string UpdateStamp::text(std::chrono::system_clock::time_point when) const
{
    const std::string stamp = m_formatter.format(when);
    // An empty result stays empty, so that callers never get isolate controls with nothing between
    // them.
    return stamp.empty() ? stamp : leftToRightIsolate(stamp);
}

UpdateTip::UpdateTip(const std::string& locale) : m_formatter(DateFormatter::mediumDateTime(locale))
{
}

std::string UpdateTip::text(std::chrono::system_clock::time_point when) const
{
    return "Last updated: " + firstStrongIsolate(m_formatter.format(when));
}

std::string spokenStamp(const std::string& stampText)
{
    return "Last updated: " + withoutBidiControls(stampText);
}

std::string aggregateStatusSummary(const StatusSnapshot& snapshot, const Config& config)
{
    const std::string separator = "  \u2022  ";
    std::string line =
        hostPort(config.svcHost(), config.svcPort()) + " " + reachabilityMark(snapshot.svc.reachable);
    line += separator;
    // The two k3s hosts share one segment, parted by a comma and named without ports, unlike the
    // endpoints around them.
    line += "k3s: " + config.quokkaHost() + " " + reachabilityMark(snapshot.raspberry.reachable) + ", " +
            config.piHost() + " " + reachabilityMark(snapshot.pi.reachable);
    line += separator;
    line += "k3d " + hostPort(config.localHost(), config.localPort()) + " " +
            reachabilityMark(snapshot.local.reachable);
    return line;
}

} // namespace kelvo
