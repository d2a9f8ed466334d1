/*
 * Drives a real window through show, hide, close, minimise, mouse clicks and key presses, and
 * checks its fixed geometry, its callbacks and the visibility it reports. A Fixture builds the
 * controller with its checker and records each callback. Exposure and some callbacks come through
 * the event loop, so tests that read positions or counts wait for them first, while the plain
 * visibility test reads the state as soon as each call returns.
 */
#include "windows/MainWindowController.h"

#include "base/Config.h"
#include "support/TestMainLoop.h"
#include "windows/AppStatusView.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kelvo {
namespace {

// Member order matters. makeChecker() runs while controller is being built and takes the addresses
// of config and loop, so both must exist before it and are destroyed after it. The counters and
// visibilityTold come earlier because the callbacks write to them.
struct Fixture
{
    test::TestMainLoop loop;
    Config config = Config::load(std::nullopt, std::nullopt);
    int refreshes = 0;
    int minimizes = 0;
    // What isVisible() said each time the controller told of a change.
    std::vector<bool> visibilityTold;
    // The callbacks are, in order, refresh, minimise and visibility changed. The last one asks the
    // controller instead of being handed a value, so isVisible() must already give the new state
    // when it is called.
    MainWindowController controller{makeChecker(),
                                    {[this] { ++refreshes; }, [this] { ++minimizes; },
                                     [this] { visibilityTold.push_back(controller.isVisible()); }}};

    std::shared_ptr<ServiceChecker> makeChecker()
    {
        ServiceChecker::Environment environment;
        environment.config = &config;
        environment.mainQueue = &loop;
        return ServiceChecker::create(std::move(environment));
    }
    QToolButton* button(const char* name) { return controller.window()->findChild<QToolButton*>(name); }
};

TEST(MainWindowController, BuildsTheWindowHiddenWithPanelAndButtons)
{
    Fixture f;
    QWidget* window = f.controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(f.controller.isVisible());
    EXPECT_EQ(window->windowTitle(), "KelvoStatus");
    // Equal size, minimum and maximum mean that the user cannot resize the window.
    EXPECT_EQ(window->size(), QSize(720, 420));
    EXPECT_EQ(window->minimumSize(), QSize(720, 420));
    EXPECT_EQ(window->maximumSize(), QSize(720, 420));

    f.controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* panel = window->findChild<AppStatusView*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(panel->width(), 720);
    EXPECT_NE(panel->findChild<QLabel*>("timestampLabel")->text(), "0000-00-00 00:00:00 Z"); // bound at once

    QToolButton* refresh = f.button("refreshButton");
    QToolButton* minimize = f.button("minimizeButton");
    EXPECT_EQ(refresh->text(), QString::fromUtf8("\u27F3"));
    EXPECT_EQ(refresh->toolTip(), "Refresh Now");
    EXPECT_EQ(minimize->text(), "_");
    EXPECT_EQ(minimize->toolTip(), "Minimize to Status Bar");
    EXPECT_EQ(refresh->x(), 8);
    // right() is the button's last pixel, so + 1 gives its edge and + 8 the gap. A button at x 8
    // that is 30 wide has right() 37, and the next one starts at 46.
    EXPECT_EQ(minimize->x(), refresh->geometry().right() + 1 + 8);
    // The lower of the two bottoms counts, so the buttons may differ in height; it must end at
    // 412.
    EXPECT_EQ(std::max(refresh->geometry().bottom(), minimize->geometry().bottom()) + 1, 420 - 8);
}

// The bar adds its height to the window and takes none from the content: a bar of 25 pixels gives
// a 720x445 window with the content at y 25.
TEST(MainWindowController, AMenuBarGoesAboveTheContentWhichKeepsItsSize)
{
    Fixture f;
    QWidget* window = f.controller.window();
    auto* bar = new QMenuBar(window);
    bar->addMenu(QStringLiteral("Kelvo"))->addAction(QStringLiteral("Refresh Now"));
    f.controller.setMenuBar(bar);
    f.controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    auto* content = window->findChild<QWidget*>("mainContent");
    // With a height of zero the geometry checks below would pass without showing that the bar
    // takes up room.
    ASSERT_GT(bar->height(), 0);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 720, bar->height()));
    EXPECT_EQ(content->geometry(), QRect(0, bar->height(), 720, 420));
    const QSize size(720, 420 + bar->height());
    EXPECT_EQ(window->size(), size);
    EXPECT_EQ(window->minimumSize(), size);
    EXPECT_EQ(window->maximumSize(), size);
    // manhattanLength() adds the offsets of both axes, so one pixel in total is allowed for
    // rounding to whole pixels.
    const QPoint offCentre =
        window->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 1) << "centred with the bar";
    QToolButton* refresh = f.button("refreshButton");
    // Mapped to the window because the button's own y counts from its parent.
    EXPECT_EQ(refresh->mapTo(window, QPoint(0, refresh->height())).y(), window->height() - 8);
}

TEST(MainWindowController, TellsOnceAfterEachTimeTheWindowCameOrWent)
{
    Fixture f;
    QWidget* window = f.controller.window();
    // Waits until enough changes were told, then 50 ms more to catch extras, and compares the
    // exact list. std::exchange empties the record, so each step is judged alone.
    const auto told = [&](std::vector<bool> expected) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.visibilityTold.size() >= expected.size(); }, 5000));
        QTest::qWait(50); // and nothing more
        EXPECT_EQ(std::exchange(f.visibilityTold, {}), expected);
    };
    f.controller.show();
    told({true});
    EXPECT_TRUE(window->close()); // as the window manager's close button does
    told({false});
    f.controller.show();
    told({true});
    // Minimising counts as going and restoring as coming, even when done on the window behind the
    // controller's back.
    window->showMinimized();
    told({false});
    window->showNormal();
    told({true});
    f.controller.hide();
    told({false});
}

// Under a right-to-left layout (-reverse) the window stays left to right as a whole: rows,
// marks, timestamp, buttons and what is added to it later.
TEST(MainWindowController, RightToLeftLayoutKeepsTheWindowLeftToRight)
{
    // Set before the fixture, so that the window is built under the right-to-left default.
    qApp->setLayoutDirection(Qt::RightToLeft);
    Fixture f;
    QWidget* window = f.controller.window();
    // Added after the controller built its window, to show that later children are left to right
    // too.
    auto* later = new QWidget(window);
    f.controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (QWidget* widget : window->findChildren<QWidget*>())
        EXPECT_TRUE(widget->isLeftToRight())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    EXPECT_TRUE(later->isLeftToRight());
    auto* panel = window->findChild<AppStatusView*>();
    auto* lamp = panel->findChild<QWidget*>("lightSvc");
    auto* label = panel->findChild<QWidget*>("labelSvc");
    // The margin is 20 from the left as in a left-to-right layout; mirrored, the lamp would stand
    // near the right edge.
    EXPECT_EQ(lamp->mapTo(panel, QPoint(0, 0)).x(), 20);
    EXPECT_LT(lamp->mapTo(panel, QPoint(0, 0)).x(), label->mapTo(panel, QPoint(0, 0)).x());
    EXPECT_EQ(panel->findChild<QLabel*>("timestampLabel")->geometry().right() + 1, 720 - 16);
    EXPECT_EQ(f.button("refreshButton")->x(), 8);
    // The marks stay at the rows' ends: the labels draw what they draw left to right.
    const QImage reversed = label->grab().toImage();
    // The direction belongs to the whole application, so it is put back for later tests. The
    // second grab then serves as the reference for the first.
    qApp->setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(reversed, label->grab().toImage());
}

TEST(MainWindowController, VisibilityThroughShowHideCloseAndMinimise)
{
    Fixture f;
    QWidget* window = f.controller.window();
    f.controller.show();
    EXPECT_TRUE(f.controller.isVisible());
    f.controller.show(); // again: the same window, still one
    EXPECT_EQ(f.controller.window(), window);
    EXPECT_TRUE(f.controller.isVisible());

    f.controller.hide();
    EXPECT_FALSE(f.controller.isVisible());
    f.controller.show();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(f.controller.isVisible());
    EXPECT_EQ(f.controller.window(), window); // closing keeps the window

    f.controller.show();
    EXPECT_TRUE(f.controller.isVisible());
    window->showMinimized();
    // QWidget::isVisible() stays true for a minimised window, so the controller must look at the
    // minimised state as well.
    EXPECT_FALSE(f.controller.isVisible());
    f.controller.show(); // restores it
    EXPECT_TRUE(f.controller.isVisible());
    EXPECT_FALSE(window->isMinimized());
}

TEST(MainWindowController, EachButtonCallsItsCallbackOnce)
{
    Fixture f;
    f.controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.controller.window()));
    QTest::mouseClick(f.button("refreshButton"), Qt::LeftButton);
    EXPECT_EQ(f.refreshes, 1);
    // Looking at both counters after each click also catches callbacks wired to the wrong button.
    EXPECT_EQ(f.minimizes, 0);
    QTest::mouseClick(f.button("minimizeButton"), Qt::LeftButton);
    EXPECT_EQ(f.refreshes, 1);
    EXPECT_EQ(f.minimizes, 1);
    EXPECT_TRUE(f.controller.isVisible()); // the callbacks decide; the controller changes nothing
}

// Return and keypad Enter press the focused button; the glyphs are named for screen readers.
TEST(MainWindowController, ReturnAndEnterPressTheFocusedButton)
{
    Fixture f;
    f.controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.controller.window()));
    QAbstractButton* refresh = f.button("refreshButton");
    EXPECT_EQ(refresh->accessibleName(), "Refresh Now");
    EXPECT_EQ(f.button("minimizeButton")->accessibleName(), "Minimize to Status Bar");
    refresh->setFocus();
    QTest::keyClick(refresh, Qt::Key_Return);
    // The callback need not have run when keyClick returns, so the count is polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.refreshes == 1; }, 5000));
    // Keypad Enter has its own key code and carries KeypadModifier, so a handler that insists on
    // no modifier at all would miss it.
    QTest::keyClick(refresh, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.refreshes == 2; }, 5000));
    // With a modifier it is some other shortcut's key.
    QTest::keyClick(refresh, Qt::Key_Return, Qt::ControlModifier);
    // An absence cannot be polled for; the wait gives a delayed click time to show up.
    QTest::qWait(300);
    EXPECT_EQ(f.refreshes, 2);
    EXPECT_EQ(f.minimizes, 0);
}

} // namespace
} // namespace kelvo
