/*
 * Runs CommandLine::parse over tables of argument lists and compares the action, the message and,
 * for status calls, the format and the watch flag. The rows together fix an order of precedence: a
 * fault beats help, help beats version, version beats toggle, and with nothing asked the program
 * runs. The last test covers the argc and argv form and the help and version texts.
 */
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Action = CommandLine::Action;

TEST(CommandLine, OptionsAndTheirFaults)
{
    // One argument list without the program name, and what it must parse to. The message is
    // compared in each row, so a row without a fault also proves that no text was left behind.
    struct Case
    {
        std::vector<std::string_view> args;
        Action action;
        std::string message;
    };
    // An unknown option is an error even after --help, so the whole list is read before an action
    // is settled. -session takes the next argument as its value whatever it looks like: "-session
    // --bogus" runs, while a lone -session is a fault. In a message each control character becomes
    // one question mark, so "--a", newline, "b", escape is shown as --a?b?.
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
        {{"-h"}, Action::help, ""},
        {{"--version"}, Action::version, ""},
        {{"--version", "--help"}, Action::help, ""},
        {{"--version", "--toggle"}, Action::version, ""},
        {{"-V"}, Action::error, "kelvostatus: unknown option '-V'; see kelvostatus --help"},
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
        // front() on an empty vector is undefined, so the row without arguments gets a label of
        // its own.
        const std::string shown = c.args.empty() ? "(none)" : std::string(c.args.front());
        EXPECT_EQ(parsed.action, c.action) << shown;
        EXPECT_EQ(parsed.message, c.message) << shown;
    }
}

// --json and --waybar only choose the format of --status or --watch: alone, or beside --toggle,
// they are faults, and so are both at once. --watch gives the status action by itself, with or
// without --status, and the order of the options does not matter.
TEST(CommandLine, StatusAndWatchWithTheirFormats)
{
    using Kind = StatusFormat::Kind;
    const struct
    {
        std::vector<std::string_view> args;
        Action action;
        Kind format;
        bool watch;
        std::string message;
    } cases[] = {
        {{"--status"}, Action::status, Kind::text, false, ""},
        {{"--status", "--json"}, Action::status, Kind::json, false, ""},
        {{"--json", "--status"}, Action::status, Kind::json, false, ""},
        {{"--status", "--waybar"}, Action::status, Kind::waybar, false, ""},
        {{"--watch", "--waybar"}, Action::status, Kind::waybar, true, ""},
        {{"--watch"}, Action::status, Kind::text, true, ""},
        {{"--status", "--watch", "--json"}, Action::status, Kind::json, true, ""},
        {{"--status", "--help"}, Action::help, Kind::text, false, ""},
        {{"--json"},
         Action::error,
         Kind::text,
         false,
         "kelvostatus: --json goes with --status or --watch; see kelvostatus --help"},
        {{"--waybar", "--toggle"},
         Action::error,
         Kind::text,
         false,
         "kelvostatus: --waybar goes with --status or --watch; see kelvostatus --help"},
        {{"--status", "--json", "--waybar"},
         Action::error,
         Kind::text,
         false,
         "kelvostatus: choose one of --json and --waybar; see kelvostatus --help"},
        {{"--toggle", "--status"},
         Action::error,
         Kind::text,
         false,
         "kelvostatus: --toggle does not go with --status or --watch; see kelvostatus --help"},
    };
    for (const auto& c : cases) {
        const CommandLine::Parsed parsed = CommandLine::parse(c.args);
        const std::string shown = std::string(c.args.front()) + (c.args.size() > 1 ? " …" : "");
        EXPECT_EQ(parsed.action, c.action) << shown;
        EXPECT_EQ(parsed.message, c.message) << shown;
        // Format and watch are compared only for the status action; in the help and error rows
        // their values just fill the columns.
        if (c.action == Action::status) {
            EXPECT_EQ(parsed.format, c.format) << shown;
            EXPECT_EQ(parsed.watch, c.watch) << shown;
        }
    }
}

TEST(CommandLine, ArgvSkipsTheProgramNameAndHelpListsEveryOption)
{
    const char* argv[] = {"kelvostatus", "--toggle"};
    EXPECT_EQ(CommandLine::parse(2, argv).action, Action::toggle);
    // The array still holds --toggle, but a count of 1 covers the program name alone. The result
    // must be run, which shows that parse goes by the count and not by the array's contents.
    EXPECT_EQ(CommandLine::parse(1, argv).action, Action::run);
    const std::string help = CommandLine::helpText();
    for (const char* option : {"--toggle", "--status", "--watch", "--json", "--waybar", "--help", "-h", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // The text ends its own last line, so the caller need not add a newline.
    EXPECT_EQ(help.back(), '\n');
    // KELVO_VERSION has to be a string literal macro, as it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(CommandLine::versionText(), "kelvostatus " KELVO_VERSION "\n");
}

} // namespace
} // namespace kelvo
