#include "overlay/ToolkitScreen.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Two monitors side by side: the primary 1440 x 900 at the origin, a 1280 x 1024 one right of it.
TEST(ToolkitScreenTest, TopPanelOnThePrimaryFromStrutsOrTheWorkArea)
{
    const QRect primary(0, 0, 1440, 900);
    const QRect secondary(1440, 0, 1280, 1024);
    struct Case
    {
        const char* name;
        QRect screen;
        std::vector<QRect> struts;
        std::optional<QRect> workArea;
        int panel;
    };
    const Case cases[] = {
        {"a 26-pixel panel over the primary only", primary, {QRect(0, 0, 1440, 26)}, QRect(0, 26, 2720, 874), 26},
        {"that panel seen from the other monitor", secondary, {QRect(0, 0, 1440, 26)}, QRect(0, 26, 2720, 874), 0},
        {"a panel on the other monitor only", primary, {QRect(1440, 0, 1280, 30)}, QRect(0, 30, 2720, 870), 0},
        {"the taller of two bands over it", primary, {QRect(0, 0, 700, 20), QRect(700, 0, 740, 32)}, {}, 32},
        {"a band across both monitors", secondary, {QRect(0, 0, 2720, 24)}, {}, 24},
        // No client reserves the room (GNOME's top bar is no X11 window): the work area tells.
        {"a work area spanning both", primary, {}, QRect(0, 32, 2720, 992), 32},
        {"no work area, no struts", primary, {}, std::nullopt, 0},
        {"a work area beside the screen", primary, {}, QRect(1440, 30, 1280, 994), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolkitScreen::topPanelOn(c.screen, c.struts, c.workArea), c.panel) << c.name;
}

} // namespace
} // namespace kelvo
