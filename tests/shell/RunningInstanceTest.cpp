#include "shell/RunningInstance.h"

#include <gtest/gtest.h>

#include <string>

// Whoever owns the bus name can send any error text: escapes and bells reach the terminal
// only as escapes, inside the one line.
TEST(RunningInstanceFault, ControlCharactersFromTheBusAreEscaped)
{
    const struct
    {
        std::string why, line;
    } cases[] = {
        {"not running", "kelvostatus: not running\n"},
        {"did not switch (\x1B]0;owned\x07\x1B[2J)", "kelvostatus: did not switch (\\x1B]0;owned\\x07\\x1B[2J)\n"},
        {"two\nlines\r", "kelvostatus: two\\nlines\\r\n"},
        {"caf\xC3\xA9 \x7F", "kelvostatus: caf\xC3\xA9 \\x7F\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelvo::RunningInstance::faultLine(c.why), c.line) << c.line;
}
