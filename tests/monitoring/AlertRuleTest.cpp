/*
 * Plays written rounds through AlertRule and compares the alerts it returns as text. One helper
 * turns a short string into the lamps' lights, tips and two flags, and the other flattens the
 * returned alerts into one line, so that a whole scenario reads as a table row. The rule keeps
 * state between rounds, so the rounds of a scenario must run in order on the same rule.
 */
#include "monitoring/AlertRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo {
namespace {

// One round as three letters (g, y, r for service, k3s, local), "!" when every endpoint
// failed, "~" when the network changed just before.
AlertRule::Round round(const std::string& text)
{
    AlertRule::Round r;
    for (int i = 0; i < AlertRule::lampCount; ++i) {
        // Whatever is neither g nor y counts as red, so the text needs a character for each lamp,
        // and the marks can only follow them.
        r.lights[i] = text[i] == 'g' ? Light::green : text[i] == 'y' ? Light::yellow : Light::red;
        const char* names[] = {"svc", "k3s", "k3d"};
        r.tips[i] = std::string("tip ") + names[i] + text[i];
    }
    r.everyEndpointFailed = text.find('!') != std::string::npos;
    r.afterNetworkChange = text.find('~') != std::string::npos;
    return r;
}

// Each alert as "#handle>replaces summary".
std::string describe(const std::vector<AlertRule::Alert>& alerts)
{
    // No alerts give an empty text, which is how the tables write a silent round.
    std::string text;
    for (const auto& a : alerts)
        text += (text.empty() ? "" : " | ") + ("#" + std::to_string(a.handle) + ">" + std::to_string(a.replaces) + " " +
                                               a.summary + (a.urgent ? " (urgent)" : ""));
    return text;
}

// In "lamps keep their own alerts", the local lamp turns red in round three and is told in round
// four as #2>0. Its recovery two rounds later is #4>2, although the service's #3>1 came between: a
// replacement follows the lamp, not the last handle given out.
TEST(AlertRuleTest, TellsChangesThatHeldTwoRoundsEachReplacingItsLampsLastAlert)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> rounds; // round, alerts after it
    } cases[] = {
        {"the first round only sets where the lights stand", {{"rrr", ""}, {"rrr", ""}}},
        {"a colour that held two rounds is told; a recovery too, in place of it",
         {{"ggg", ""},
          {"rgg", ""},
          {"rgg", "#1>0 Service unreachable (urgent)"},
          {"rgg", ""},
          {"ggg", ""},
          {"ggg", "#2>1 Service reachable again"}}},
        {"a single flap says nothing", {{"ggg", ""}, {"grg", ""}, {"ggg", ""}, {"grg", ""}, {"ggg", ""}}},
        {"yellow then red: each colour must hold on its own",
         {{"ggg", ""}, {"gyg", ""}, {"grg", ""}, {"grg", "#1>0 k3s cluster unreachable (urgent)"}}},
        {"one node down is told as such",
         {{"ggg", ""}, {"gyg", ""}, {"gyg", "#1>0 k3s cluster: one node unreachable"}}},
        {"lamps keep their own alerts",
         {{"ggg", ""},
          {"rgg", ""},
          {"rgr", "#1>0 Service unreachable (urgent)"},
          {"ggr", "#2>0 Local cluster unreachable (urgent)"},
          {"ggg", "#3>1 Service reachable again"},
          {"ggg", "#4>2 Local cluster reachable again"}}},
        {"every endpoint failing after a network change: one alert, and one when all recover",
         {{"ggg", ""},
          {"rrr!~", ""},
          {"rrr!", "#1>0 Every endpoint unreachable (urgent)"},
          {"ggg~", ""},
          {"ggg", "#2>1 Every endpoint reachable again"}}},
        {"after the one alert, a lamp that recovers alone replaces it; the others start afresh",
         {{"ggg", ""},
          {"rrr!~", ""},
          {"rrr!", "#1>0 Every endpoint unreachable (urgent)"},
          {"grr", ""},
          {"grr", "#2>1 Service reachable again"},
          {"ggg", ""},
          {"ggg", "#3>0 k3s cluster reachable again | #4>0 Local cluster reachable again"}}},
        {"every endpoint failing without a network change: one alert per lamp",
         {{"ggg", ""},
          {"rrr!", ""},
          {"rrr!", "#1>0 Service unreachable (urgent) | #2>0 k3s cluster unreachable (urgent) | #3>0 Local cluster "
                   "unreachable (urgent)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rule for each case makes the handles start at #1 again.
        AlertRule rule;
        int n = 0;
        for (const auto& [text, expected] : c.rounds) {
            SCOPED_TRACE("round " + std::to_string(++n) + " " + text);
            EXPECT_EQ(describe(rule.roundEnded(round(text))), expected);
        }
    }
}

TEST(AlertRuleTest, BodiesAreTheLampsTips)
{
    AlertRule rule;
    rule.roundEnded(round("ggg"));
    rule.roundEnded(round("gyg"));
    // The first yellow round says nothing, so only the second one's result is kept. The expected
    // body is the second lamp's tip, "tip " + "k3s" + 'y'.
    const auto alerts = rule.roundEnded(round("gyg"));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].body, "tip k3sy");
}

} // namespace
} // namespace kelvo
