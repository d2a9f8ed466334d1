/*
 * Checks the two geometry helpers for windows: keptInside(), which moves a frame into an area
 * without resizing it, and fittedContent(), which shrinks a content size to what an area leaves
 * after the chrome. Both are run over tables of named cases, including an area that is not known.
 */
#include "windows/WindowPlacement.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(WindowPlacement, AFrameOutsideTheAreaIsBroughtBackOrCentred)
{
    const QRect area(0, 26, 800, 574); // 800×600 below a 26 px panel
    const struct
    {
        const char* name;
        QRect frame;
        // A 400×300 frame can start at most at x = 800 − 400 = 400 and y = 26 + 574 − 300 = 300. A
        // side that is too long is centred instead: (800 − 1000) / 2 = −100 across, 26 + (574 −
        // 700) / 2 = −37 down.
        QRect expected;
    } cases[] = {
        {"inside stays", {40, 60, 400, 300}, {40, 60, 400, 300}},
        {"touching the edges stays", {0, 26, 800, 574}, {0, 26, 800, 574}},
        {"off the right and bottom", {600, 400, 400, 300}, {400, 300, 400, 300}},
        {"off the left and top", {-50, 0, 400, 300}, {0, 26, 400, 300}},
        {"wholly off the screen", {1500, 900, 400, 300}, {400, 300, 400, 300}},
        {"too wide: centred across, kept in down", {300, 500, 1000, 300}, {-100, 300, 1000, 300}},
        {"too tall: centred down, kept in across", {600, 100, 400, 700}, {400, -37, 400, 700}},
        {"too large both ways: centred", {360, 240, 900, 700}, {-50, -37, 900, 700}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keptInside(c.frame, area), c.expected) << c.name;
    EXPECT_EQ(keptInside({10, 10, 50, 50}, QRect()), QRect(10, 10, 50, 50)) << "no area: left alone";
}

// 720×420 of content: its own size where it fits, smaller where the area is smaller, never tiny.
TEST(WindowPlacement, ContentFitsAnAreaSmallerThanTheWindow)
{
    const QSize wanted(720, 420);
    const QSize chrome(0, 22 + 24); // a menu bar and a title bar
    const struct
    {
        const char* name;
        QSize area;
        // The chrome comes off the area first: 387 − 46 = 341 high.
        QSize expected;
    } cases[] = {
        {"room to spare", {1440, 874}, {720, 420}},
        {"1280×800 at 2×, below a panel", {640, 387}, {640, 341}},
        {"exactly enough", {720, 466}, {720, 420}},
        {"a tiny area: the smallest usable size", {100, 100}, {240, 160}},
        {"no area known: as wanted", {}, {720, 420}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fittedContent(wanted, c.area, chrome), c.expected) << c.name;
}

} // namespace
} // namespace kelvo
