#include "shell/DisplayEnvironment.h"

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace kelvo {

namespace {

bool isSet(const char* value)
{
    return value && *value;
}

} // namespace

DisplayEnvironment::Choice DisplayEnvironment::choose(const Inputs& in)
{
    if (isSet(in.qpaPlatform))
        return Choice::userChoice;
    if (isSet(in.display) && in.x11Reachable && in.x11Reachable())
        return Choice::xcb;
    if (isSet(in.waylandDisplay) && in.waylandReachable && in.waylandReachable())
        return Choice::wayland;
    return Choice::none;
}

DisplayEnvironment::Choice DisplayEnvironment::choose()
{
    Inputs in;
    in.display = std::getenv("DISPLAY");
    in.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    in.qpaPlatform = std::getenv("QT_QPA_PLATFORM");
    in.x11Reachable = &DisplayEnvironment::x11Reachable;
    in.waylandReachable = &DisplayEnvironment::waylandReachable;
    return choose(in);
}

bool DisplayEnvironment::x11Reachable()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c)
        xcb_disconnect(c);
    return ok;
}

bool DisplayEnvironment::waylandReachable()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!isSet(name))
        return false;
    std::string path = name;
    if (path.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!isSet(runtime))
            return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

} // namespace kelvo
