#pragma once

// The program that already runs in this session, seen from a new start: --toggle asks it to
// switch modes; a plain start either becomes the session's instance or hands over to it.

#include "shell/StatusFormat.h"

#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

namespace dbus {
class InstanceService;
}

class RunningInstance
{
public:
    // The --toggle command: asks the running program, says on standard error why it could
    // not, and gives the exit status. Needs no display.
    static int toggle(int argc, char** argv);

    // --status: prints the running program's state once; with watch, again after every update
    // until the program ends. The exit status is StatusFormat's. Needs no display.
    static int status(int argc, char** argv, StatusFormat::Kind kind, bool watch);

    // For a plain start, once the application object exists: nothing when this program is to
    // run (it now owns the session's name, or there is no session bus); otherwise the running
    // program has been asked to show its current surface, and this is the exit status.
    static std::optional<int> claimOrHandOver(dbus::InstanceService& service);

    // The line said on standard error: the reason may hold text from the bus, whose control
    // characters reach the terminal only as escapes.
    static std::string faultLine(std::string_view why);
};

} // namespace kelvo
