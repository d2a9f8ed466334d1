/*
 * Feeds plasmaPanels::topFloatingGap pairs of Plasma config texts, the applets file and the views
 * file, and compares the gap it returns. The gap is floatingGap only when a panel containment at
 * location 3 on screen 0 has floating=1 in the view of the same number. Each other row breaks at
 * least one of these conditions and expects 0.
 */
#include "platform/PlasmaPanels.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Plasma 6's files for its default panel moved to the top: the desktop, the panel and the
// tray's own containment inside it (same edge, no screen of its own).
constexpr const char* appletsrc = R"([Containments][1]
formfactor=0
lastScreen=0
location=0
plugin=org.kde.plasma.folder

[Containments][2]
formfactor=2
lastScreen=0
location=3
plugin=org.kde.panel

[Containments][2][Applets][15]
plugin=org.kde.plasma.digitalclock

[Containments][8]
lastScreen=-1
location=3
plugin=org.kde.plasma.private.systemtray
)";

TEST(PlasmaPanels, GapOfAFloatingTopPanelOnTheFirstScreen)
{
    const struct
    {
        const char* name;
        // A string and not a pointer, as two rows edit a copy of appletsrc. The first "location=3"
        // in it is the panel's, since the desktop before it has location=0.
        std::string applets;
        const char* views;
        int gap;
    } cases[] = {
        {"floating top panel", appletsrc,
         "[PlasmaViews][Panel 2]\nfloating=1\n\n[PlasmaViews][Panel 2][Defaults]\nthickness=40\n",
         plasmaPanels::floatingGap},
        {"not floating", appletsrc, "[PlasmaViews][Panel 2]\nfloating=0\n", 0},
        {"floating not said", appletsrc, "[PlasmaViews][Panel 2][Defaults]\nthickness=40\n", 0},
        {"another containment's view floats", appletsrc, "[PlasmaViews][Panel 8]\nfloating=1\n", 0},
        {"the panel at the bottom",
         std::string(appletsrc).replace(std::string(appletsrc).find("location=3"), 10, "location=4"),
         "[PlasmaViews][Panel 2]\nfloating=1\n", 0},
        {"the panel on another screen",
         std::string(appletsrc).replace(std::string(appletsrc).find("lastScreen=0\nlocation=3"), 12, "lastScreen=1"),
         "[PlasmaViews][Panel 2]\nfloating=1\n", 0},
        {"no files", "", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plasmaPanels::topFloatingGap(c.applets, c.views), c.gap) << c.name;
}

} // namespace
} // namespace kelvo
