/*
 * Checks the order in which addresses are handed out for connection attempts: the two families
 * take turns, the preferred one first, and within a family the order of adding holds. Each case is
 * a short script of adds and takes, played against a fresh CandidateAddresses, and the addresses
 * taken are compared as text.
 */
#include "platform/CandidateAddresses.h"

#include "support/FakeResolver.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>
#include <vector>

namespace {

using kelvo::CandidateAddresses;
using kelvo::test::resolvedAddress;

// Gives the address without its port. The family decides how the raw storage is read, and the
// buffer is sized for the longer IPv6 form.
std::string text(const kelvo::ResolvedAddress& address)
{
    char buffer[INET6_ADDRSTRLEN] = {};
    if (address.family() == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address.storage).sin6_addr, buffer, sizeof buffer);
    else
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address.storage).sin_addr, buffer, sizeof buffer);
    return buffer;
}

// Steps: "+addr" adds, "?" takes the next address ("-" when there is none).
struct Case
{
    const char* name;
    // The address family that should lead when both are waiting.
    int preferred;
    std::vector<std::string> steps;
    // One entry for each "?" in the steps, in the same order.
    std::vector<std::string> taken;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CandidateOrder : public testing::TestWithParam<Case>
{
};

TEST_P(CandidateOrder, HandsOutAddressesInTurn)
{
    const Case& c = GetParam();
    CandidateAddresses candidates;
    // The preference is set before the first step, so it already governs the first address taken.
    candidates.prefer(c.preferred);
    std::vector<std::string> taken;
    for (const std::string& step : c.steps) {
        if (step[0] == '+') {
            candidates.add(resolvedAddress(step.substr(1), 443));
        } else {
            // The result is turned into text at once, before a later step changes the candidates.
            // Null is recorded as "-" and the script goes on, which lets a case add addresses
            // after running dry.
            const kelvo::ResolvedAddress* next = candidates.next();
            taken.push_back(next ? text(*next) : "-");
        }
    }
    EXPECT_EQ(taken, c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc8305, CandidateOrder,
    testing::Values(
        Case{"InterleavedIPv6First",
             AF_INET6,
             {"+10.0.0.1", "+10.0.0.2", "+2001:db8::1", "+2001:db8::2", "?", "?", "?", "?", "?"},
             {"2001:db8::1", "10.0.0.1", "2001:db8::2", "10.0.0.2", "-"}},
        Case{"PreferredIPv4LeadsWhenTheResolverSortedItFirst",
             AF_INET,
             {"+2001:db8::1", "+10.0.0.1", "?", "?", "?"},
             {"10.0.0.1", "2001:db8::1", "-"}},
        Case{"OneFamilyLeftKeepsItsOrder",
             AF_INET6,
             {"+2001:db8::1", "+10.0.0.1", "+10.0.0.2", "+10.0.0.3", "?", "?", "?", "?", "?"},
             {"2001:db8::1", "10.0.0.1", "10.0.0.2", "10.0.0.3", "-"}},
        Case{"LateIPv4JoinsInTurn",
             AF_INET6,
             {"+2001:db8::1", "+2001:db8::2", "+2001:db8::3", "?", "+10.0.0.1", "?", "?", "?", "?"},
             {"2001:db8::1", "10.0.0.1", "2001:db8::2", "2001:db8::3", "-"}},
        Case{"LateArrivalAfterExhaustion",
             AF_INET6,
             {"+10.0.0.1", "?", "?", "+2001:db8::1", "+10.0.0.2", "?", "?", "?"},
             {"10.0.0.1", "-", "2001:db8::1", "10.0.0.2", "-"}},
        Case{"DuplicatesAreTriedOnce",
             AF_INET6,
             {"+2001:db8::1", "+10.0.0.1", "+2001:db8::1", "?", "?", "+10.0.0.1", "+2001:db8::1", "?"},
             {"2001:db8::1", "10.0.0.1", "-"}},
        Case{"NothingAdded", AF_INET6, {"?"}, {"-"}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// has() and empty() speak of addresses still waiting, so taking the single one makes the object
// empty again.
TEST(CandidateAddresses, TellsWhichFamiliesAreLeft)
{
    CandidateAddresses candidates;
    EXPECT_TRUE(candidates.empty());
    candidates.add(resolvedAddress("10.0.0.1", 80));
    EXPECT_TRUE(candidates.has(AF_INET));
    EXPECT_FALSE(candidates.has(AF_INET6));
    candidates.next();
    EXPECT_TRUE(candidates.empty());
}

} // namespace
