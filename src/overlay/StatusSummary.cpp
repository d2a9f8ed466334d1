#include "overlay/StatusSummary.h"

namespace kelvo {

namespace {

const char* mark(bool reachable)
{
    return reachable ? "\u2713" : "\u2717";
}

} // namespace

std::string aggregateStatusSummary(const StatusSnapshot& snapshot, const Config& config)
{
    const std::string separator = "  \u2022  ";
    std::string line = config.svcHost() + ":" + std::to_string(config.svcPort()) + " " + mark(snapshot.svc.reachable);
    line += separator;
    line += "k3s: " + config.quokkaHost() + " " + mark(snapshot.raspberry.reachable) + ", " + config.piHost() + " " +
            mark(snapshot.pi.reachable);
    line += separator;
    line +=
        "k3d " + config.localHost() + ":" + std::to_string(config.localPort()) + " " + mark(snapshot.local.reachable);
    return line;
}

} // namespace kelvo
