#pragma once

// The tool tip texts of the three lamps, from one set of results and the configuration.

#include "base/Config.h"
#include "monitoring/Lights.h"
#include "monitoring/ServiceChecker.h"

#include <string>

namespace kelvo {

// The lamps that one set of results gives, by the lamp rule.
Lamps lampsOf(const StatusSnapshot& results);

// "✓" for a reachable endpoint, "✗" for an unreachable one: the mark every status text uses.
const char* reachabilityMark(bool reachable);

// "host:port  —  reachable (N ms)", or "host:port  —  unreachable" with an "\nError: …" line.
std::string svcTooltip(const StatusSnapshot& results, const Config& config);
// "k3s aggregate — overall: <colour>", then one line per node, quokka first.
std::string aggregateK3sTooltip(const StatusSnapshot& results, const Config& config);
// As the service's text, with "k3d " in front.
std::string localTooltip(const StatusSnapshot& results, const Config& config);

} // namespace kelvo
