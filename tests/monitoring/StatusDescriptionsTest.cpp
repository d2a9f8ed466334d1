/*
 * Checks the wording and colours that are derived from a StatusSnapshot and a Config, with no
 * network or event loop involved. Both tests walk a table of snapshots: the first pins the
 * tooltips exactly, and the second pins the spoken texts and the k3s light, then compares lamp
 * tips with the tooltip functions. The expected texts contain the hosts and ports that
 * Config::load yields when both its arguments are absent, so changing those defaults means
 * changing the tables.
 */
#include "monitoring/StatusDescriptions.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

EndpointResult up(std::int64_t latency)
{
    return {true, latency, std::nullopt};
}
// Without an error this holds the same values as an endpoint that has not been probed yet:
// unreachable, latency -1, no error.
EndpointResult down(std::optional<std::string> error = std::nullopt)
{
    return {false, -1, std::move(error)};
}

TEST(StatusDescriptions, TextsCharacterForCharacter)
{
    const Config config = Config::load(std::nullopt, std::nullopt);
    const struct
    {
        const char* name;
        // Filled by position: svc, quokka, pi, local. In the second case quokka is up with 12 ms
        // and pi is refused, which makes the aggregate yellow, while local's 3 ms appears only in
        // its own tip. Both nodes up give green even with svc and local down. A latency of 0 still
        // prints as reachable, so the flag decides and not the number.
        StatusSnapshot results;
        const char* svc;
        const char* k3s;
        const char* local;
    } cases[] = {
        {"before the first round",
         {},
         "svc.home.arpa:443  \u2014  unreachable",
         "k3s aggregate \u2014 overall: red\nquokka.home.arpa \u2717\npi.home.arpa \u2717",
         "k3d localhost:6443  \u2014  unreachable"},
        {"one k3s node up, the other with an error",
         {down("connection timed out"), up(12), down("POSIX 111: ECONNREFUSED"), up(3)},
         "svc.home.arpa:443  \u2014  unreachable\nError: connection timed out",
         "k3s aggregate \u2014 overall: yellow\nquokka.home.arpa \u2713 (12 ms)\npi.home.arpa \u2717 \u2014 POSIX 111: "
         "ECONNREFUSED",
         "k3d localhost:6443  \u2014  reachable (3 ms)"},
        {"only pi up, latency 0",
         {up(0), down(), up(0), down("invalid port 70000")},
         "svc.home.arpa:443  \u2014  reachable (0 ms)",
         "k3s aggregate \u2014 overall: yellow\nquokka.home.arpa \u2717\npi.home.arpa \u2713 (0 ms)",
         "k3d localhost:6443  \u2014  unreachable\nError: invalid port 70000"},
        {"both nodes up",
         {{}, up(7), up(9), {}},
         "svc.home.arpa:443  \u2014  unreachable",
         "k3s aggregate \u2014 overall: green\nquokka.home.arpa \u2713 (7 ms)\npi.home.arpa \u2713 (9 ms)",
         "k3d localhost:6443  \u2014  unreachable"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(svcTooltip(c.results, config), c.svc) << c.name;
        EXPECT_EQ(aggregateK3sTooltip(c.results, config), c.k3s) << c.name;
        EXPECT_EQ(localTooltip(c.results, config), c.local) << c.name;
    }
}

// The lamps' colours and spoken names follow the same results as their tips.
TEST(StatusDescriptions, LampTextsSayTheStateInWords)
{
    const Config config = Config::load(std::nullopt, std::nullopt);
    const struct
    {
        StatusSnapshot results;
        // Written out for each case, since it depends on two results: red for no node, yellow for
        // one, green for both.
        Light k3sLight;
        const char* svc;
        const char* k3s;
        const char* local;
    } cases[] = {
        {{}, Light::red, "Service svc.home.arpa: unreachable", "k3s cluster: neither node answers",
         "Local cluster: unreachable"},
        {{up(12), up(3), down("connection timed out"), up(0)}, Light::yellow, "Service svc.home.arpa: reachable, 12 ms",
         "k3s cluster: one of two nodes answers", "Local cluster: reachable, 0 ms"},
        {{down(), up(7), up(9), down()}, Light::green, "Service svc.home.arpa: unreachable",
         "k3s cluster: both nodes answer", "Local cluster: unreachable"},
    };
    for (const auto& c : cases) {
        const LampTexts lamps = lampTexts(c.results, config);
        EXPECT_EQ(lamps.svc.spoken, c.svc);
        // The spoken text only counts the nodes that answer. Pi's timeout error in the second case
        // is left to the tip.
        EXPECT_EQ(lamps.k3s.spoken, c.k3s);
        EXPECT_EQ(lamps.local.spoken, c.local);
        // Compared with endpointLight rather than a fixed colour, so this checks that the lamp
        // agrees with that function, not which colour it picks.
        EXPECT_EQ(lamps.svc.light, endpointLight(c.results.svc.reachable));
        EXPECT_EQ(lamps.k3s.light, c.k3sLight);
        // The exact wording is pinned by the test above; here it is enough that the lamp carries
        // the same text.
        EXPECT_EQ(lamps.k3s.tip, aggregateK3sTooltip(c.results, config));
        EXPECT_EQ(lamps.local.tip, localTooltip(c.results, config));
    }
}

} // namespace
} // namespace kelvo
