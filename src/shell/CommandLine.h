#pragma once

// The program's few command-line options, read before anything needs a display: a plain start
// runs the program, --toggle asks the running one to switch modes, --status and --watch print
// its state, --help lists the options and --version names the release.

#include "shell/StatusFormat.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

class CommandLine
{
public:
    enum class Action { run, toggle, status, help, version, error };

    struct Parsed
    {
        Action action = Action::run;
        // For status: how, and whether again after every update.
        StatusFormat::Kind format = StatusFormat::Kind::text;
        bool watch = false;
        // For error: the one line that names the fault.
        std::string message;
    };

    // Exit statuses: 0 done, 1 the request could not be carried out, 2 bad usage.
    static constexpr int usageError = 2;

    // args: the arguments after the program's name.
    static Parsed parse(const std::vector<std::string_view>& args);
    static Parsed parse(int argc, const char* const* argv);
    static std::string helpText();
    // "kelvostatus VERSION" and a line feed.
    static std::string versionText();
};

} // namespace kelvo
