#include "overlay/StatusSummary.h"

namespace kelvo {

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
