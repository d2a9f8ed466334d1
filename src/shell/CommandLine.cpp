/*
 * Turns the arguments into one Parsed value and supplies the help and version texts. Parsing has
 * two stages: a loop over the arguments sets flags, then a chain of tests settles on one action or
 * a usage fault. Because the flags are judged only after the loop, the order of the options does
 * not matter. Nothing is printed here; texts and faults go back to the caller as strings.
 */
#include "shell/CommandLine.h"

namespace kelvo {

namespace {

// Starts from a fresh Parsed, so a watch flag already collected is not carried into the error
// result. The message has no line feed at its end.
CommandLine::Parsed usage(const std::string& fault)
{
    CommandLine::Parsed parsed;
    parsed.action = CommandLine::Action::error;
    parsed.message = "kelvostatus: " + fault + "; see kelvostatus --help";
    return parsed;
}

} // namespace

CommandLine::Parsed CommandLine::parse(const std::vector<std::string_view>& args)
{
    Parsed parsed;
    bool help = false, version = false, toggle = false, status = false, json = false, waybar = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--toggle") {
            toggle = true;
        } else if (arg == "--status") {
            status = true;
        } else if (arg == "--watch") {
            // Implies --status, so --watch alone passes the checks below. The flag goes straight
            // into the result and stays set even when --help then wins, so read the action first.
            status = parsed.watch = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--waybar") {
            waybar = true;
        } else if (arg == "-reverse") {
            // Qt's own switch to a right-to-left layout, read by the application object.
        } else if (arg == "-session" && i + 1 < args.size()) {
            // The X11 session manager restarts the program with the session to restore, which
            // the application object reads.
            ++i;
        } else {
            // A control character in the echo could garble the terminal; the name is enough.
            std::string shown;
            // Without the cast, where char is signed, a UTF-8 byte such as 0xC3 would be negative,
            // count as below 0x20 and turn into '?'.
            for (char c : arg)
                shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
            // An empty argument counts as unexpected, and a final -session with no value after it
            // ends up here as an unknown option.
            const char* what = arg.starts_with('-') ? "unknown option" : "unexpected argument";
            return usage(std::string(what) + " '" + shown + "'");
        }
    }
    // Help, then version, win over the conflicts tested below: --help --toggle --status gives
    // help. With no flag set every branch is passed over and the action stays run.
    if (help) {
        parsed.action = Action::help;
    } else if (version) {
        parsed.action = Action::version;
    } else if (toggle && status) {
        return usage("--toggle does not go with --status or --watch");
    } else if ((json || waybar) && !status) {
        // Also catches --toggle --json, since status is unset there. With both formats given,
        // --json is the one named.
        return usage(std::string(json ? "--json" : "--waybar") + " goes with --status or --watch");
    } else if (json && waybar) {
        return usage("choose one of --json and --waybar");
    } else if (toggle) {
        parsed.action = Action::toggle;
    } else if (status) {
        parsed.action = Action::status;
        parsed.format = json     ? StatusFormat::Kind::json
                        : waybar ? StatusFormat::Kind::waybar
                                 : StatusFormat::Kind::text;
    }
    return parsed;
}

CommandLine::Parsed CommandLine::parse(int argc, const char* const* argv)
{
    std::vector<std::string_view> args;
    // Starts at 1 to skip the program's name; an argc of 0 or 1 gives an empty list, hence a plain
    // start. The views borrow argv's strings, while the result owns its message.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return parse(args);
}

std::string CommandLine::helpText()
{
    // Written by hand, apart from the comparisons in parse: an option added there must be added
    // here too.
    return "Usage: kelvostatus [--toggle | --status [--json | --waybar] | --watch [--json | --waybar] | --help |\n"
           "                    --version]\n"
           "                   [-reverse]\n"
           "Shows whether your service and clusters can be reached.\n"
           "\n"
           "  (no option)  start the program; if it already runs in this session, bring its\n"
           "               window or status strip forward\n"
           "  --toggle     ask the program running in this session to switch display modes,\n"
           "               as Ctrl+Alt+Shift+P does (bind it in the desktop's shortcut settings)\n"
           "  --status     print the running program's lights and, per endpoint, host, port and\n"
           "               latency or error; exit status 0 green, 1 yellow, 2 red (the worst\n"
           "               light), 3 when no KelvoStatus runs in this session\n"
           "  --watch      the same, again after every update, until the program ends\n"
           "  --json       with --status or --watch: the state as one JSON object a line\n"
           "  --waybar     with --status or --watch: one waybar custom-module line\n"
           "  -h, --help   show this text\n"
           "  --version    print the program's version\n"
           "  -reverse     lay the program out right to left, as every Qt program does\n";
}

std::string CommandLine::versionText()
{
    // KELVO_VERSION must expand to a string literal, as the compiler joins the adjacent pieces.
    return "kelvostatus " KELVO_VERSION "\n";
}

} // namespace kelvo
