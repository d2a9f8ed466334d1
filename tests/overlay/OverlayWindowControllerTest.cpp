#include "overlay/OverlayWindowController.h"
#include "overlay/OverlayWindow.h"
#include "overlay/StatusView.h"

#include "OverlayTestSupport.h"

#include "monitoring/ServiceChecker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <netdb.h>

namespace kelvo {
namespace {

// Fails every lookup at once, so that a requested round resolves no name.
class NoNames : public Resolver
{
public:
    void resolve(const std::string&, std::uint16_t, Callback callback) override { callback(AF_UNSPEC, {}, EAI_NONAME); }
};

std::shared_ptr<ServiceChecker> idleChecker()
{
    static const Config config = test::configWith("svc", 443, "q", 6443, "p", 6443, "localhost", 6443);
    ServiceChecker::Environment environment;
    environment.config = &config;
    environment.resolver = std::make_shared<NoNames>();
    return ServiceChecker::create(environment);
}

// The offscreen screen has no panel: its available geometry is the whole screen.
TEST(OverlayWindowControllerTest, HidesWithoutAPanelShowsWhenForcedAndHidesSilently)
{
    test::LogCapture log;
    OverlayWindowController controller(idleChecker());
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "OverlayWindow initialized (borderless, transparent, accepts mouse moved events)",
                                  "Menu bar not visible (height≈0). Hiding overlay window."}));
    EXPECT_FALSE(controller.isVisible());
    EXPECT_TRUE(controller.overlayWindow()->ignoresMouseEvents());
    const Qt::WindowFlags flags = controller.window()->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::X11BypassWindowManagerHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(controller.window()->testAttribute(Qt::WA_ShowWithoutActivating));

    controller.showOverlayNow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.window()->geometry(), QRect(screen.x(), screen.y(), screen.width(), 28));
    EXPECT_FALSE(controller.overlayWindow()->ignoresMouseEvents());
    EXPECT_EQ(log.messages().back(), "Overlay window forced visible at top of visible frame");

    // The clickable part is the strip's button, in the window's coordinates.
    QAbstractButton* button = controller.statusView()->maximizeButton();
    const std::vector<QRect> input = controller.overlayWindow()->inputRects();
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0], QRect(button->mapTo(controller.window(), QPoint()), button->size()));
    // The strip is centred in the window.
    const QRect strip(controller.statusView()->mapTo(controller.window(), QPoint()), controller.statusView()->size());
    EXPECT_NEAR(strip.center().x(), screen.width() / 2, 1);
    EXPECT_NEAR(strip.center().y(), 14, 1);

    const size_t before = log.messages().size();
    controller.hideOverlay();
    controller.hideOverlay();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(log.messages().size(), before);

    controller.recomputeFrameAndVisibility();
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(log.messages().back(), "Menu bar not visible (height≈0). Hiding overlay window.");
}

struct MenuSeen
{
    QStringList texts;
    bool firstEnabled = true;
};

// Closes the menu once it is up, after noting its items and maybe triggering one.
void inspectMenuThenClose(MenuSeen& seen, const QString& trigger = {})
{
    QTimer::singleShot(0, [&seen, trigger] {
        test::processEventsUntil([] { return QApplication::activePopupWidget() != nullptr; }, 5000);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions())
            seen.texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        seen.firstEnabled = menu->actions().value(0)->isEnabled();
        for (QAction* action : menu->actions())
            if (!trigger.isEmpty() && action->text() == trigger)
                action->trigger();
        menu->close();
    });
}

TEST(OverlayWindowControllerTest, ContextMenuListsSummaryRefreshAndQuit)
{
    OverlayWindowController controller(idleChecker());
    // A hidden overlay opens no menu.
    MenuSeen none;
    controller.showContextMenu();
    EXPECT_TRUE(none.texts.isEmpty());

    controller.showOverlayNow();
    int refreshes = 0;
    auto observation = NotificationCenter::defaultCenter().addObserver(ServiceChecker::forceRefreshNotification,
                                                                       nullptr, [&](const Notification& n) {
                                                                           EXPECT_EQ(n.object, nullptr);
                                                                           ++refreshes;
                                                                       });

    MenuSeen seen;
    std::vector<std::string> messages;
    {
        test::LogCapture log;
        inspectMenuThenClose(seen, "Refresh Now");
        controller.showContextMenu();
        messages = log.messages();
    }
    EXPECT_EQ(seen.texts, (QStringList{QString::fromStdString(controller.statusView()->aggregateStatusSummary()), "-",
                                       "Refresh Now", "-", "Quit KelvoStatus"}));
    EXPECT_FALSE(seen.firstEnabled);
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(messages.empty());

    // While the window lets clicks through, the menu takes the mouse and gives it back afterwards.
    controller.overlayWindow()->setIgnoresMouseEvents(true);
    MenuSeen again;
    {
        test::LogCapture log;
        inspectMenuThenClose(again);
        controller.showContextMenu();
        messages = log.messages();
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Enabling mouse events for context menu interaction",
                                                  "Restoring click-through after context menu"}));
    EXPECT_TRUE(controller.overlayWindow()->ignoresMouseEvents());
}

} // namespace
} // namespace kelvo
