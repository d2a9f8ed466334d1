#include "overlay/x11/PointerToolTips.h"
#include "overlay/StatusView.h"
#include "overlay/TrafficLight.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

// The window is never active, so the button's tip comes this way too, like the lamps'.
TEST(PointerToolTipsTest, FollowsThePointerOntoTheLampsAndTheButton)
{
    StatusView strip;
    strip.light1()->setToolTip("svc");
    strip.show();
    PointerToolTips hover(&strip);
    hover.setActive(true);

    QCursor::setPos(centreOf(strip.light1()));
    hover.pointerMoved();
    EXPECT_EQ(hover.hovered(), strip.light1());

    QCursor::setPos(centreOf(strip.maximizeButton()));
    hover.pointerMoved();
    EXPECT_EQ(hover.hovered(), strip.maximizeButton());
    EXPECT_EQ(strip.maximizeButton()->toolTip(), "Show Main Window");

    hover.setActive(false);
    EXPECT_EQ(hover.hovered(), nullptr);
}

TEST(PointerToolTipsTest, ReadsThePointerSoonerNearTheStrip)
{
    const QRect strip(0, 26, 1440, 28);
    struct Case
    {
        QPoint pointer;
        int interval;
    };
    const Case cases[] = {
        {{700, 40}, PointerToolTips::nearPollMs},      // on it
        {{700, 53 + 56}, PointerToolTips::nearPollMs}, // two heights below its last row
        {{700, 53 + 57}, PointerToolTips::farPollMs},  {{700, 0}, PointerToolTips::nearPollMs}, // on the panel above
        {{700, 600}, PointerToolTips::farPollMs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointerToolTips::pollInterval(strip, c.pointer), c.interval) << c.pointer.y();
}

} // namespace
} // namespace kelvo
