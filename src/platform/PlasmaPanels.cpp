/*
 * Works out the gap by joining two Plasma config texts on the containment id. The first text
 * yields the ids of top-edge panels on the first screen, and the second is searched for a floating
 * flag under one of those ids. The session entry point reads both files afresh on each call and
 * hands their text to the parsing function, which touches no files itself.
 */
#include "platform/PlasmaPanels.h"

#include "platform/KdeConfig.h"
#include "platform/Paths.h"

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace kelvo::plasmaPanels {

namespace {

// Plasma's number for the top edge.
constexpr std::string_view topEdge = "3";

// The ids of panels on the top edge of the first screen ("Containments][2" gives "2").
std::set<std::string, std::less<>> topPanels(std::string_view appletsrc)
{
    struct Containment
    {
        // All three start false, so a containment that lacks one of the keys is not counted.
        bool panel = false;
        bool top = false;
        bool firstScreen = false;
    };
    std::map<std::string, Containment, std::less<>> containments;
    constexpr std::string_view prefix = "Containments][";
    kdeConfig::forEachEntry(appletsrc, [&](const kdeConfig::Entry& entry) {
        if (!entry.group.starts_with(prefix))
            return;
        const std::string_view id = entry.group.substr(prefix.size());
        // "Containments][2][Applets][5" leaves "2][Applets][5", whose bracket rules it out;
        // "Containments][2" leaves "2".
        if (id.find(']') != std::string_view::npos)
            return; // an applet's or a setting's group below the containment
        Containment& c = containments[std::string(id)];
        if (entry.key == "plugin")
            c.panel = entry.value == "org.kde.panel";
        else if (entry.key == "location")
            c.top = entry.value == topEdge;
        else if (entry.key == "lastScreen")
            c.firstScreen = entry.value == "0";
    });
    // Judged only after the whole text is read, since a containment's keys arrive one at a time.
    std::set<std::string, std::less<>> ids;
    for (const auto& [id, c] : containments) {
        if (c.panel && c.top && c.firstScreen)
            ids.insert(id);
    }
    return ids;
}

} // namespace

int topFloatingGap(std::string_view appletsrc, std::string_view plasmashellrc)
{
    const auto panels = topPanels(appletsrc);
    constexpr std::string_view prefix = "PlasmaViews][Panel ";
    bool floating = false;
    kdeConfig::forEachEntry(plasmashellrc, [&](const kdeConfig::Entry& entry) {
        // Ids hold no bracket, so groups nested below a panel's view never match.
        if (entry.key == "floating" && entry.group.starts_with(prefix) &&
            panels.contains(entry.group.substr(prefix.size())))
            floating = floating || kdeConfig::number(entry.value).value_or(0) != 0;
    });
    return floating ? floatingGap : 0;
}

int topFloatingGapNow()
{
    const char* version = std::getenv("KDE_SESSION_VERSION");
    // atoi turns text that is no number into 0, which also ends here.
    if (!version || std::atoi(version) < 6)
        return 0;
    const auto dir = paths::userConfigDir();
    if (!dir)
        return 0;
    const auto appletsrc = kdeConfig::readFile(*dir / "plasma-org.kde.plasma.desktop-appletsrc");
    const auto plasmashellrc = kdeConfig::readFile(*dir / "plasmashellrc");
    return appletsrc && plasmashellrc ? topFloatingGap(*appletsrc, *plasmashellrc) : 0;
}

} // namespace kelvo::plasmaPanels
