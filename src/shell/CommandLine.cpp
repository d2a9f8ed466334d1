#include "shell/CommandLine.h"

namespace kelvo {

CommandLine::Parsed CommandLine::parse(const std::vector<std::string_view>& args)
{
    Parsed parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help") {
            parsed.action = Action::help;
        } else if (arg == "--toggle") {
            if (parsed.action == Action::run)
                parsed.action = Action::toggle;
        } else if (arg == "-reverse") {
            // Qt's own switch to a right-to-left layout, read by the application object.
        } else if (arg == "-session" && i + 1 < args.size()) {
            // The X11 session manager restarts the program with the session to restore, which
            // the application object reads.
            ++i;
        } else {
            // A control character in the echo could garble the terminal; the name is enough.
            std::string shown;
            for (char c : arg)
                shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
            const char* what = arg.starts_with('-') ? "unknown option" : "unexpected argument";
            return {Action::error, "kelvostatus: " + std::string(what) + " '" + shown + "'; see kelvostatus --help"};
        }
    }
    return parsed;
}

CommandLine::Parsed CommandLine::parse(int argc, const char* const* argv)
{
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return parse(args);
}

std::string CommandLine::helpText()
{
    return "Usage: kelvostatus [--toggle | --help] [-reverse]\n"
           "Shows whether your service and clusters can be reached.\n"
           "\n"
           "  (no option)  start the program; if it already runs in this session, bring its\n"
           "               window or status strip forward\n"
           "  --toggle     ask the program running in this session to switch display modes,\n"
           "               as Ctrl+Alt+Shift+P does (bind it in the desktop's shortcut settings)\n"
           "  --help       show this text\n"
           "  -reverse     lay the program out right to left, as every Qt program does\n";
}

} // namespace kelvo
