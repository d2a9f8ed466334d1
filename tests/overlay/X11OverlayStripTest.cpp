#include "overlay/x11/X11OverlayStrip.h"

#include "overlay/OverlayWindowController.h"
#include "overlay/StatusView.h"

#include "OverlayTestSupport.h"

#include "monitoring/ServiceChecker.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

std::unique_ptr<StripSurface> x11Strip(const StripContent& content)
{
    return std::make_unique<X11OverlayStrip>(content);
}

// The offscreen screen has no panel: the strip lies at its top edge.
TEST(X11OverlayStripTest, AnOverrideRedirectWindowWhoseButtonAloneTakesClicks)
{
    // The environment takes a pointer to the config, so a static object keeps that pointer valid
    // for the whole test.
    static const Config config = test::configWith("svc", 443, "q", 6443, "p", 6443, "localhost", 6443);
    ServiceChecker::Environment environment;
    environment.config = &config;
    // The capture has to start before the controller is built, because the expected messages are
    // written during its construction.
    test::LogCapture log;
    OverlayWindowController controller(ServiceChecker::create(environment), &x11Strip);
    const std::vector<std::string> messages = log.messages();
    // The exact count works because messages() drops the checker's own lines.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "OverlayWindow initialized (borderless, transparent, accepts mouse moved events)");
    EXPECT_EQ(messages[2], "Overlay window ordered front");
    const Qt::WindowFlags flags = controller.window()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(controller.window()->testAttribute(Qt::WA_ShowWithoutActivating));

    controller.showOverlayNow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(test::processEventsUntil([&] { return controller.window()->isVisible(); }));
    EXPECT_EQ(controller.window()->geometry(), QRect(screen.x(), screen.y(), screen.width(), 28));

    // The clickable part is the strip's button, in the window's coordinates.
    QAbstractButton* button = controller.statusView()->maximizeButton();
    const std::vector<QRect> input = controller.surface().inputRects();
    ASSERT_EQ(input.size(), 1u);
    // The button's own origin mapped into the window gives its top left corner there, however
    // deeply the button is nested.
    EXPECT_EQ(input[0], QRect(button->mapTo(controller.window(), QPoint()), button->size()));
    // The strip is centred in the window.
    const QRect strip = controller.statusView()->canvasRect(controller.statusView());
    // One pixel of tolerance absorbs integer rounding: a 28-pixel-high rectangle starting at 0 has
    // its centre at 13, not 14.
    EXPECT_NEAR(strip.center().x(), screen.width() / 2, 1);
    EXPECT_NEAR(strip.center().y(), 14, 1);

    controller.hideOverlay();
    EXPECT_FALSE(controller.window()->isVisible());
}

// Beside a Wayland compositor the window is the plate, and the lamps take the pointer beside the
// button: where the compositor routes the pointer by the input region, Xwayland sees it only there.
TEST(X11OverlayStripTest, ThePlateWindowTakesThePointerOverTheLampsAndTheButton)
{
    static const Config config = test::configWith("svc", 443, "q", 6443, "p", 6443, "localhost", 6443);
    ServiceChecker::Environment environment;
    environment.config = &config;
    OverlayWindowController controller(ServiceChecker::create(environment), [](const StripContent& content) {
        return std::unique_ptr<StripSurface>(std::make_unique<XwaylandPlateStrip>(content));
    });
    controller.showOverlayNow();
    ASSERT_TRUE(test::processEventsUntil([&] { return controller.window()->isVisible(); }));
    EXPECT_LT(controller.window()->width(), QGuiApplication::primaryScreen()->geometry().width());

    std::vector<QRect> expected;
    for (QWidget* view : controller.statusView()->pointerViews())
        expected.emplace_back(view->mapTo(controller.window(), QPoint()), view->size());
    EXPECT_EQ(expected.size(), 4u);
    EXPECT_EQ(controller.surface().inputRects(), expected);
}

} // namespace
} // namespace kelvo
