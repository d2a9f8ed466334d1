#pragma once

#include <algorithm>
#include <array>

namespace kelvo {

// The colour of a status lamp, in this order.
enum class Light { green, yellow, red };

// Service and local: green when reachable, red otherwise.
constexpr Light endpointLight(bool reachable)
{
    return reachable ? Light::green : Light::red;
}
// The k3s cluster: green when both nodes answer, yellow when one does, red when neither does.
constexpr Light clusterLight(bool quokka, bool pi)
{
    return quokka && pi ? Light::green : (quokka || pi ? Light::yellow : Light::red);
}

// The three lamps, in the order service, k3s, local.
using Lamps = std::array<Light, 3>;
// The worst of them: red over yellow over green.
constexpr Light worstLight(const Lamps& lamps)
{
    return *std::max_element(lamps.begin(), lamps.end());
}

} // namespace kelvo
