#include "shell/CommandLine.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, OptionsAndTheirFaults)
{
    struct Case
    {
        std::vector<std::string_view> args;
        Action action;
        std::string message;
    };
    const Case cases[] = {
        {{}, Action::run, ""},
        {{"--toggle"}, Action::toggle, ""},
        {{"--help"}, Action::help, ""},
        {{"--toggle", "--toggle"}, Action::toggle, ""},
        {{"--toggle", "--help"}, Action::help, ""}, // help wins wherever it stands
        {{"--help", "--toggle"}, Action::help, ""},
        {{"-reverse"}, Action::run, ""}, // Qt's layout switch, left to the application object
        {{"-reverse", "--toggle"}, Action::toggle, ""},
        // The session manager's restart command: Qt's option and its value.
        {{"-session", "10d3f2a8c1_1734790000"}, Action::run, ""},
        {{"-session", "--bogus"}, Action::run, ""},
        {{"-session"}, Action::error, "kelvostatus: unknown option '-session'; see kelvostatus --help"},
        {{"-toggle"}, Action::error, "kelvostatus: unknown option '-toggle'; see kelvostatus --help"},
        {{"--Toggle"}, Action::error, "kelvostatus: unknown option '--Toggle'; see kelvostatus --help"},
        {{"-h"}, Action::error, "kelvostatus: unknown option '-h'; see kelvostatus --help"},
        {{"--toggle=1"}, Action::error, "kelvostatus: unknown option '--toggle=1'; see kelvostatus --help"},
        // Qt's own options are not taken either: these are the only options.
        {{"-platform", "xcb"}, Action::error, "kelvostatus: unknown option '-platform'; see kelvostatus --help"},
        {{"toggle"}, Action::error, "kelvostatus: unexpected argument 'toggle'; see kelvostatus --help"},
        {{""}, Action::error, "kelvostatus: unexpected argument ''; see kelvostatus --help"},
        {{"--help", "--bogus"}, Action::error, "kelvostatus: unknown option '--bogus'; see kelvostatus --help"},
        {{"--a\nb\x1b"}, Action::error, "kelvostatus: unknown option '--a?b?'; see kelvostatus --help"},
    };
    for (const Case& c : cases) {
        const CommandLine::Parsed parsed = CommandLine::parse(c.args);
        const std::string shown = c.args.empty() ? "(none)" : std::string(c.args.front());
        EXPECT_EQ(parsed.action, c.action) << shown;
        EXPECT_EQ(parsed.message, c.message) << shown;
    }
}

TEST(CommandLine, ArgvSkipsTheProgramNameAndHelpListsEveryOption)
{
    const char* argv[] = {"kelvostatus", "--toggle"};
    EXPECT_EQ(CommandLine::parse(2, argv).action, Action::toggle);
    EXPECT_EQ(CommandLine::parse(1, argv).action, Action::run);
    const std::string help = CommandLine::helpText();
    EXPECT_NE(help.find("--toggle"), std::string::npos);
    EXPECT_NE(help.find("--help"), std::string::npos);
    EXPECT_EQ(help.back(), '\n');
}

} // namespace
} // namespace kelvo
