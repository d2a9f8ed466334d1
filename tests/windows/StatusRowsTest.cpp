/*
 * Checks the text and light of the three rows that statusRows() derives from a snapshot of probe
 * results and a set of addresses. up() and down() build the probe results, and a table pairs
 * snapshots with the exact strings and lights expected. A second test feeds unusual port numbers
 * through the same function.
 */
#include "windows/StatusRows.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Passing -1 gives a reachable endpoint without a latency, which shows the check mark but no "(…
// ms)".
EndpointResult up(std::int64_t latency)
{
    return {true, latency, std::nullopt};
}
EndpointResult down()
{
    return {false, -1, std::string("Connection refused")};
}

TEST(StatusRows, TextsAndLampsCharacterForCharacter)
{
    const RowAddresses addresses{"svc.example", 443, "quokka.lan", "pi.lan", "localhost", 6443};
    struct Case
    {
        // Filled in the order svc, first k3s node, second k3s node, local; the two nodes share one
        // row and one light.
        StatusSnapshot status;
        Light svcLight, k3sLight, localLight;
        const char* svc;
        const char* k3s;
        const char* local;
    };
    // Zero is a real latency and prints "(0 ms)", while -1 prints nothing after the blank. The svc
    // and local lights follow reachability alone, so up(-1) is still green.
    const Case cases[] = {
        // Before the first round: nothing reachable, no latencies, the blank before the latency stays.
        {{},
         Light::red,
         Light::red,
         Light::red,
         "svc: svc.example:443 \u2717 ",
         "k3s: quokka.lan \u2717, pi.lan \u2717",
         "local: localhost:6443 \u2717 "},
        {{up(3), up(1), up(2), up(0)},
         Light::green,
         Light::green,
         Light::green,
         "svc: svc.example:443 \u2713 (3 ms)",
         "k3s: quokka.lan \u2713, pi.lan \u2713",
         "local: localhost:6443 \u2713 (0 ms)"},
        // One node up is yellow, whichever it is; each node keeps its own mark.
        {{down(), up(5), down(), down()},
         Light::red,
         Light::yellow,
         Light::red,
         "svc: svc.example:443 \u2717 ",
         "k3s: quokka.lan \u2713, pi.lan \u2717",
         "local: localhost:6443 \u2717 "},
        {{up(1234), down(), up(9), up(-1)},
         Light::green,
         Light::yellow,
         Light::green,
         "svc: svc.example:443 \u2713 (1234 ms)",
         "k3s: quokka.lan \u2717, pi.lan \u2713",
         "local: localhost:6443 \u2713 "},
        // A latency kept from a failed probe still shows: the text follows the fields as they are.
        {{{false, 7, std::nullopt}, down(), down(), down()},
         Light::red,
         Light::red,
         Light::red,
         "svc: svc.example:443 \u2717 (7 ms)",
         "k3s: quokka.lan \u2717, pi.lan \u2717",
         "local: localhost:6443 \u2717 "},
    };
    for (const Case& c : cases) {
        const StatusRows rows = statusRows(c.status, addresses);
        // Compared exactly, so the trailing blank of a row without a latency counts.
        EXPECT_EQ(rows.svc.text, c.svc);
        EXPECT_EQ(rows.k3s.text, c.k3s);
        EXPECT_EQ(rows.local.text, c.local);
        EXPECT_EQ(rows.svc.light, c.svcLight) << c.svc;
        EXPECT_EQ(rows.k3s.light, c.k3sLight) << c.k3s;
        EXPECT_EQ(rows.local.light, c.localLight) << c.local;
    }
}

TEST(StatusRows, PortsArePlainSignedIntegers)
{
    // The second port does not fit in 32 bits, so a narrowing anywhere on the way to the text
    // would change its digits. Neither port is range-checked or grouped.
    const RowAddresses addresses{"h", -1, "q", "p", "l", 99999999999};
    const StatusRows rows = statusRows({}, addresses);
    EXPECT_EQ(rows.svc.text, "svc: h:-1 \u2717 ");
    EXPECT_EQ(rows.local.text, "local: l:99999999999 \u2717 ");
}

} // namespace
} // namespace kelvo
