#pragma once

// The one-line summary of every endpoint that the strip's marquee scrolls.

#include "base/Config.h"
#include "monitoring/ServiceChecker.h"

#include <string>
#include <string_view>

namespace kelvo {

// What an unbound strip shows.
inline constexpr std::string_view noStatusSummary = "No status";

// "svc:443 ✓  •  k3s: quokka ✓, pi ✗  •  k3d localhost:6443 ✓"
std::string aggregateStatusSummary(const StatusSnapshot& snapshot, const Config& config);

} // namespace kelvo
