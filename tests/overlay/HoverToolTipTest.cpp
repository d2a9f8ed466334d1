#include "overlay/HoverToolTip.h"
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
TEST(HoverToolTipTest, FollowsThePointerOntoTheLampsAndTheButton)
{
    StatusView strip;
    strip.light1()->setToolTip("svc");
    strip.show();
    HoverToolTip hover(&strip);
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

TEST(HoverToolTipTest, ReadsThePointerSoonerNearTheStrip)
{
    const QRect strip(0, 26, 1440, 28);
    struct Case
    {
        QPoint pointer;
        int interval;
    };
    const Case cases[] = {
        {{700, 40}, HoverToolTip::nearPollMs},      // on it
        {{700, 53 + 56}, HoverToolTip::nearPollMs}, // two heights below its last row
        {{700, 53 + 57}, HoverToolTip::farPollMs},  {{700, 0}, HoverToolTip::nearPollMs}, // on the panel above
        {{700, 600}, HoverToolTip::farPollMs},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HoverToolTip::pollInterval(strip, c.pointer), c.interval) << c.pointer.y();
}

} // namespace
} // namespace kelvo
