#include "shell/DisplayEnvironment.h"

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include <wayland-client.h>
#include <xcb/xcb.h>


#include <cstdlib>
#include <string_view>

namespace kelvo {

namespace {

bool isSet(const char* value)
{
    return value && *value;
}

bool call(const std::function<bool()>& f)
{
    return f && f();
}

// Environment values end up in a terminal line: no control characters.
std::string shown(const char* value)
{
    std::string out;
    for (const char* p = value; *p; ++p)
        out += static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f ? '?' : *p;
    return out;
}

std::string x11Fault(const DisplayEnvironment::Inputs& in)
{
    if (!isSet(in.display))
        return "no X11 display (DISPLAY unset)";
    return "X11 display " + shown(in.display) + " unreachable";
}

std::string waylandFault(const DisplayEnvironment::Inputs& in, bool reachable)
{
    if (reachable)
        return "Qt's Wayland plugin is not installed; install qt6-wayland or start Xwayland";
    if (!isSet(in.waylandDisplay))
        return "no Wayland display (WAYLAND_DISPLAY unset)";
    return "Wayland display " + shown(in.waylandDisplay) + " unreachable";
}

// Qt takes a list separated by ';' and uses the first entry that loads.
QStringList platformNames(const char* value)
{
    return QString::fromLocal8Bit(value).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

DisplayEnvironment::Decision DisplayEnvironment::decide(const Inputs& in)
{
    const bool x11 = isSet(in.display) && call(in.x11Reachable);
    const bool wayland = isSet(in.waylandDisplay) && call(in.waylandReachable);

    const bool waylandUsable = wayland && call(in.waylandPluginInstalled);

    if (isSet(in.qpaPlatform)) {
        // Only the two plugins whose failure would abort Qt with a page of text are checked;
        // any other name (offscreen, vnc …) is Qt's to judge.
        std::string faults;
        for (const QString& name : platformNames(in.qpaPlatform)) {
            const bool isWayland = name.startsWith(QLatin1String("wayland"));
            if (name == QLatin1String("xcb") ? x11 : !isWayland || waylandUsable)
                return {Choice::userChoice, {}};
            const std::string fault = isWayland ? waylandFault(in, wayland) : x11Fault(in);
            if (faults.find(fault) == std::string::npos)
                faults += (faults.empty() ? "" : " and ") + fault;
        }
        return {Choice::none, "kelvostatus: QT_QPA_PLATFORM=" + shown(in.qpaPlatform) + " cannot start: " + faults};
    }
    if (x11)
        return {Choice::xcb, {}};
    if (waylandUsable)
        return {Choice::wayland, {}};
    return {Choice::none, "kelvostatus: " + x11Fault(in) + " and " + waylandFault(in, wayland)};
}

DisplayEnvironment::Decision DisplayEnvironment::decide()
{
    Inputs in;
    in.display = std::getenv("DISPLAY");
    in.waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    in.qpaPlatform = std::getenv("QT_QPA_PLATFORM");
    in.x11Reachable = &DisplayEnvironment::x11Reachable;
    in.waylandReachable = &DisplayEnvironment::waylandReachable;
    in.waylandPluginInstalled = &DisplayEnvironment::waylandPluginInstalled;
    return decide(in);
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
    // Without WAYLAND_DISPLAY the library would try "wayland-0"; the session names its socket.
    if (!isSet(std::getenv("WAYLAND_DISPLAY")))
        return false;
    wl_display* display = wl_display_connect(nullptr);
    if (display)
        wl_display_disconnect(display);
    return display != nullptr;
}

// Where Qt looks for platform plugins: QT_QPA_PLATFORM_PLUGIN_PATH, QT_PLUGIN_PATH and its
// own plugin folder. Debian's qt6-wayland puts libqwayland-generic.so and libqwayland-egl.so there.
bool DisplayEnvironment::waylandPluginInstalled()
{
    QStringList folders;
    if (const char* qpa = std::getenv("QT_QPA_PLATFORM_PLUGIN_PATH"); isSet(qpa))
        folders << QString::fromLocal8Bit(qpa);
    if (const char* paths = std::getenv("QT_PLUGIN_PATH"); isSet(paths)) {
        for (const QString& p : QString::fromLocal8Bit(paths).split(QLatin1Char(':'), Qt::SkipEmptyParts))
            folders << p + QStringLiteral("/platforms");
    }
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    for (const QString& folder : folders) {
        if (!QDir(folder).entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

} // namespace kelvo
