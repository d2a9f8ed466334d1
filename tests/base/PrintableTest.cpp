/*
 * Pins the exact text that printable and hostPort return, for ordinary input and for edge cases.
 */
#include "base/Format.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace kelvo {
namespace {

// Bytes from 0x80 up pass unchanged, even U+0085 and a lone 0xFF, which is not valid UTF-8.
TEST(Format, PrintableEscapesControlCharactersOnly)
{
    const struct
    {
        // A std::string, so that the case with the s suffix keeps its leading NUL and what follows
        // it.
        std::string text;
        std::string expected;
    } cases[] = {
        {"svc.home.arpa", "svc.home.arpa"},
        {"", ""},
        {"a b\\c", "a b\\c"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {"\0\x01\x1B[31m\x1F\x7F"s, "\\x00\\x01\\x1B[31m\\x1F\\x7F"},
        {"\v\f", "\\x0B\\x0C"},
        {"h\u00F6st\u2028\u0085\xFF", "h\u00F6st\u2028\u0085\xFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable(c.text), c.expected) << c.expected;
}

TEST(Format, HostPortBracketsAnIPv6Address)
{
    EXPECT_EQ(hostPort("svc.home.arpa", 443), "svc.home.arpa:443");
    EXPECT_EQ(hostPort("127.0.0.1", 0), "127.0.0.1:0");
    EXPECT_EQ(hostPort("::1", 7000), "[::1]:7000");
    EXPECT_EQ(hostPort("fe80::1%eth0", 6443), "[fe80::1%eth0]:6443");
    // An empty host gets no brackets, and a port above 65535 is printed as given.
    EXPECT_EQ(hostPort("", 70000), ":70000");
}

} // namespace
} // namespace kelvo
