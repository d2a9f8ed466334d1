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

// One lamp as every view shows it: its colour, its tip, and what a screen reader says of it
// (the state in words, no marks).
struct LampText
{
    Light light = Light::red;
    std::string tip;
    std::string spoken;
};

struct LampTexts
{
    LampText svc;
    LampText k3s;
    LampText local;
};

// The three lamps from one set of results, so that no lamp, tip or name comes from another round.
LampTexts lampTexts(const StatusSnapshot& results, const Config& config);

} // namespace kelvo
