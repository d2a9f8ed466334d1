#pragma once

// The program's few command-line options, read before anything needs a display: a plain start
// runs the program, --toggle asks the running one to switch modes, --help lists the options.

#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

class CommandLine
{
public:
    enum class Action { run, toggle, help, error };

    struct Parsed
    {
        Action action = Action::run;
        // For error: the one line that names the fault.
        std::string message;
    };

    // Exit statuses: 0 done, 1 the request could not be carried out, 2 bad usage.
    static constexpr int usageError = 2;

    // args: the arguments after the program's name.
    static Parsed parse(const std::vector<std::string_view>& args);
    static Parsed parse(int argc, const char* const* argv);
    static std::string helpText();
};

} // namespace kelvo
