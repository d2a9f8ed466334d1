/*
 * Turns the lights of each finished round into the alerts to show. roundEnded() first counts how
 * long each lamp's new colour has held, then makes the confirmed colours the shown ones, and last
 * builds either one combined alert or one per lamp. What it knows lives in m_lamps between calls,
 * so it has to be called once per round, in order.
 */
#include "monitoring/AlertRule.h"

#include <algorithm>

namespace kelvo {

namespace {

constexpr int heldRounds = 2;

const char* lampName(AlertRule::Lamp lamp)
{
    switch (lamp) {
    case AlertRule::svc:
        return "Service";
    case AlertRule::k3s:
        return "k3s cluster";
    default:
        return "Local cluster";
    }
}

} // namespace

std::string alertSummary(AlertRule::Lamp lamp, Light light)
{
    const std::string name = lampName(lamp);
    switch (light) {
    case Light::green:
        return name + " reachable again";
    case Light::yellow:
        return name + ": one node unreachable";
    case Light::red:
        break;
    }
    return name + " unreachable";
}

std::vector<AlertRule::Alert> AlertRule::roundEnded(const Round& round)
{
    std::vector<Lamp> confirmed;
    for (int i = 0; i < lampCount; ++i) {
        LampState& lamp = m_lamps[i];
        const Light light = round.lights[i];
        // The first round is taken as the starting point without an alert, even when the light is
        // red.
        if (!lamp.known) {
            lamp = {true, light, light, 0, false, 0};
            continue;
        }
        // Back at the shown colour, the count starts over: green, red, green, red tells nothing.
        if (light == lamp.shown) {
            lamp.held = 0;
            continue;
        }
        // A third colour restarts the count too: with green shown, yellow, red, red confirms red
        // on the last round. Only the round that starts the count decides afterChange.
        if (lamp.held == 0 || light != lamp.candidate) {
            lamp.candidate = light;
            lamp.held = 1;
            lamp.afterChange = round.afterNetworkChange;
        } else {
            ++lamp.held;
        }
        if (lamp.held == heldRounds)
            confirmed.push_back(static_cast<Lamp>(i));
    }
    // All shown colours are updated before any alert is built, since the tests and texts below
    // read them.
    for (Lamp i : confirmed) {
        m_lamps[i].shown = m_lamps[i].candidate;
        m_lamps[i].held = 0;
    }

    std::vector<Alert> alerts;
    if (confirmed.size() > 1) {
        bool allRed = round.everyEndpointFailed;
        bool allGreen = true;
        bool afterChange = true;
        // Handle 0 means no alert, so lamps that all have 0 do not count as sharing one.
        const int sharedHandle = m_lamps[confirmed.front()].handle;
        bool shareOne = sharedHandle != 0;
        for (Lamp i : confirmed) {
            allRed = allRed && m_lamps[i].shown == Light::red;
            allGreen = allGreen && m_lamps[i].shown == Light::green;
            afterChange = afterChange && m_lamps[i].afterChange;
            shareOne = shareOne && m_lamps[i].handle == sharedHandle;
        }
        if (allRed && afterChange) {
            // An alert can replace only one other, so the first nonzero handle is taken: 0, 4, 7
            // gives 4.
            int replaces = 0;
            for (Lamp i : confirmed)
                replaces = replaces ? replaces : m_lamps[i].handle;
            release(replaces);
            Alert alert = next(replaces, "Every endpoint unreachable",
                               "All endpoints failed at once after the network changed.", true);
            // The shared handle is what later lets a joint recovery be recognised.
            for (Lamp i : confirmed)
                m_lamps[i].handle = alert.handle;
            alerts.push_back(std::move(alert));
            return alerts;
        }
        // Only lamps that were all under that one alert recover as one.
        const bool wholeAlert = shareOne && [&] {
            // If three lamps share handle 5 and only two turn green, the third still holds 5, so
            // the two recoveries are told separately.
            for (int i = 0; i < lampCount; ++i)
                if (m_lamps[i].handle == sharedHandle &&
                    std::find(confirmed.begin(), confirmed.end(), static_cast<Lamp>(i)) == confirmed.end())
                    return false;
            return true;
        }();
        if (allGreen && wholeAlert) {
            std::string body;
            for (Lamp i : confirmed)
                body += (body.empty() ? "" : "\n") + round.tips[i];
            Alert alert = next(sharedHandle, "Every endpoint reachable again", body, false);
            for (Lamp i : confirmed)
                m_lamps[i].handle = alert.handle;
            alerts.push_back(std::move(alert));
            return alerts;
        }
    }
    for (Lamp i : confirmed) {
        // When two confirmed lamps share handle 5, the first alert replaces 5 and release() clears
        // it from both, so the second replaces nothing.
        const int replaces = m_lamps[i].handle;
        release(replaces);
        Alert alert = next(replaces, alertSummary(i, m_lamps[i].shown), round.tips[i], m_lamps[i].shown == Light::red);
        m_lamps[i].handle = alert.handle;
        alerts.push_back(std::move(alert));
    }
    return alerts;
}

AlertRule::Alert AlertRule::next(int replaces, std::string summary, std::string body, bool urgent)
{
    // Incremented before use, so the first handle is 1 and 0 stays free for "none".
    return {++m_lastHandle, replaces, std::move(summary), std::move(body), urgent};
}

void AlertRule::release(int handle)
{
    if (handle == 0)
        return;
    for (LampState& lamp : m_lamps)
        if (lamp.handle == handle)
            lamp.handle = 0;
}

} // namespace kelvo
