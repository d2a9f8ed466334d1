#pragma once

// When a light's change is worth a desktop notification: the new colour must have held for
// two rounds in a row (a single flap says nothing), recoveries count as changes, and the
// first round only sets where the lights stand. Each light's next alert replaces its earlier
// one. When every endpoint fails at once right after a network change, one alert says so
// instead of one per light; if those lights then recover together, one alert says that.

#include "monitoring/Lights.h"

#include <array>
#include <string>
#include <vector>

namespace kelvo {

class AlertRule
{
public:
    enum Lamp { svc, k3s, local, lampCount };

    struct Round
    {
        std::array<Light, lampCount> lights{};
        // Each lamp's tip, the alert's body.
        std::array<std::string, lampCount> tips;
        bool everyEndpointFailed = false;
        // The round ended right after the network changed or the machine woke.
        bool afterNetworkChange = false;
    };

    struct Alert
    {
        int handle = 0;   // this alert, 1 and up
        int replaces = 0; // the alert it takes the place of, or 0
        std::string summary;
        std::string body;
        bool urgent = false; // a light turned red
    };

    std::vector<Alert> roundEnded(const Round& round);

private:
    struct LampState
    {
        bool known = false;
        Light shown = Light::red; // the colour last told, or found in the first round
        Light candidate = Light::red;
        int held = 0;             // rounds in a row the candidate has held
        bool afterChange = false; // its first round came right after a network change
        int handle = 0;           // its alert still on screen, as far as we know
    };

    Alert next(int replaces, std::string summary, std::string body, bool urgent);
    // An alert in place of handle: lamps that shared it (a combined alert) no longer have one.
    void release(int handle);

    std::array<LampState, lampCount> m_lamps;
    int m_lastHandle = 0;
};

// "Service unreachable", "k3s cluster: one node unreachable", "Local cluster reachable again", …
std::string alertSummary(AlertRule::Lamp lamp, Light light);

} // namespace kelvo
