#include "overlay/StatusSummary.h"

#include "base/Format.h"

namespace kelvo {

UpdateStamp::UpdateStamp(const std::string& locale) : m_formatter(DateFormatter::withPattern(timestampPattern, locale))
{
}

std::string UpdateStamp::text(std::chrono::system_clock::time_point when) const
{
    return isolated(plainText(when));
}

std::string UpdateStamp::plainText(std::chrono::system_clock::time_point when) const
{
    return m_formatter.format(when);
}

std::string UpdateStamp::isolated(const std::string& stamp)
{
    return stamp.empty() ? stamp : leftToRightIsolate(stamp);
}

std::string aggregateStatusSummary(const StatusSnapshot& snapshot, const Config& config)
{
    const std::string separator = "  \u2022  ";
    std::string line =
        config.svcHost() + ":" + std::to_string(config.svcPort()) + " " + reachabilityMark(snapshot.svc.reachable);
    line += separator;
    line += "k3s: " + config.quokkaHost() + " " + reachabilityMark(snapshot.raspberry.reachable) + ", " +
            config.piHost() + " " + reachabilityMark(snapshot.pi.reachable);
    line += separator;
    line += "k3d " + config.localHost() + ":" + std::to_string(config.localPort()) + " " +
            reachabilityMark(snapshot.local.reachable);
    return line;
}

} // namespace kelvo
