/*
 * Checks the tray icon's menu, its click handling, its visibility flag and the pixels of its
 * painted letter. Menu tests fill a bare QMenu, while controller tests call handleActivation()
 * directly, so none needs a real tray click; both hand over callbacks that only count. The picture
 * tests render the icon at tray sizes and measure contrast and colour pixel by pixel. The last one
 * compares the process's font mappings before and after a new tint, which ties it to Linux's
 * /proc.
 */
#include "windows/StatusItemController.h"

#include "overlay/TrafficLight.h"
#include "windows/StatusItemMenu.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QMenu>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <array>

namespace kelvo {
namespace {

// The callbacks capture this, so a Calls must stay in place and outlive whatever holds its
// actions. Tests declare it first, which makes it the last to be destroyed.
struct Calls
{
    std::array<int, 5> count{}; // left click, toggle status bar, toggle window, refresh, quit
    StatusItemController::Actions actions()
    {
        // The order is the contract: the lambda at position n bumps count[n], and the tests read
        // the counters by that index.
        return {[this] { ++count[0]; }, [this] { ++count[1]; }, [this] { ++count[2]; }, [this] { ++count[3]; },
                [this] { ++count[4]; }};
    }
};

// Separators become "---", so one list comparison covers the wording, the order and the grouping
// of a menu.
QStringList titles(const QMenu& menu)
{
    QStringList result;
    for (QAction* action : menu.actions())
        result << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return result;
}

TEST(StatusItemMenu, TitlesFollowTheTwoFlags)
{
    struct Case
    {
        bool statusBarVisible, appWindowVisible;
        const char* first;
        const char* second;
    };
    // All four combinations, so a title wired to the wrong flag fails: with {true, false} the
    // first row must offer Hide and the second Show.
    const Case cases[] = {
        {true, false, "Hide Status Bar Icon", "Show Application Window"},
        {false, true, "Show Status Bar Icon", "Hide Application Window"},
        {true, true, "Hide Status Bar Icon", "Hide Application Window"},
        {false, false, "Show Status Bar Icon", "Show Application Window"},
    };
    for (const Case& c : cases) {
        Calls calls;
        QMenu menu;
        fillStatusItemMenu(menu, c.statusBarVisible, c.appWindowVisible, calls.actions());
        EXPECT_EQ(menu.title(), "KelvoStatus");
        EXPECT_EQ(titles(menu), QStringList({c.first, c.second, "---", "Refresh Now", "---", "Quit KelvoStatus"}));
    }
}

TEST(StatusItemMenu, EachChoiceCallsExactlyOneCallbackOnce)
{
    Calls calls;
    QMenu menu;
    fillStatusItemMenu(menu, true, false, calls.actions());
    fillStatusItemMenu(menu, true, false, calls.actions()); // refilled, not doubled
    const QList<QAction*> actions = menu.actions();
    // Separators count as actions and take rows 2 and 4, which is why Refresh is row 3 and Quit
    // row 5 below. The assertion also guards the fixed indexes.
    ASSERT_EQ(actions.size(), 6);
    const std::array<std::pair<int, int>, 4> choices{{{0, 1}, {1, 2}, {3, 3}, {5, 4}}}; // menu row → callback
    for (const auto& [row, callback] : choices) {
        const auto before = calls.count;
        actions[row]->trigger();
        // Every counter is compared, not just the expected one, so a row that also fires another
        // callback fails. Callback 0, the left click, belongs to no row.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(calls.count[i], before[i] + (i == callback ? 1 : 0)) << "row " << row << " callback " << i;
    }
    EXPECT_EQ(actions[3]->shortcut(), QKeySequence("Ctrl+R"));
    EXPECT_EQ(actions[5]->shortcut(), QKeySequence("Ctrl+Q"));
}

TEST(StatusItemController, ClicksOtherThanTheContextRequestAreLeftClicks)
{
    Calls calls;
    StatusItemController controller(calls.actions());
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick,
                        QSystemTrayIcon::Unknown}) {
        const auto before = calls.count[0];
        controller.handleActivation(reason);
        EXPECT_EQ(calls.count[0], before + 1) << reason;
    }
    // One left click for each of the four reasons, and no other callback along the way.
    EXPECT_EQ(calls.count, (std::array<int, 5>{4, 0, 0, 0, 0}));
}

TEST(StatusItemController, ContextRequestOpensTheMenuFromTheFlagsAsTheyAreThen)
{
    Calls calls;
    StatusItemController controller(calls.actions());
    controller.setState(false, true);
    controller.handleActivation(QSystemTrayIcon::Context);
    // The popup is looked up after handleActivation() returns, so opening the menu must not block
    // until it is closed.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(*menu).mid(0, 2), QStringList({"Show Status Bar Icon", "Hide Application Window"}));
    controller.setState(true, false); // an open menu keeps its titles
    EXPECT_EQ(titles(*menu)[0], "Show Status Bar Icon");
    menu->hide();
    // The pointer from the first opening is used again below, so the controller has to keep the
    // same QMenu and refill it.
    controller.handleActivation(QSystemTrayIcon::Context);
    EXPECT_EQ(titles(*menu).mid(0, 2), QStringList({"Hide Status Bar Icon", "Show Application Window"}));
    menu->hide();
    EXPECT_EQ(calls.count, (std::array<int, 5>{}));
}

// Each call is repeated in the state it leads to, so showing a visible item or hiding a hidden one
// must change nothing.
TEST(StatusItemController, ShowAndHideWorkAsDataWithOrWithoutATray)
{
    Calls calls;
    StatusItemController controller(calls.actions());
    EXPECT_TRUE(controller.isVisible());
    controller.showStatusItem();
    EXPECT_TRUE(controller.isVisible());
    controller.hideStatusItem();
    EXPECT_FALSE(controller.isVisible());
    controller.hideStatusItem();
    EXPECT_FALSE(controller.isVisible());
    controller.handleActivation(QSystemTrayIcon::Context); // no item: no menu
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    controller.showStatusItem();
    EXPECT_TRUE(controller.isVisible());
}

double luminance(QColor c)
{
    // Undoes the sRGB curve before weighting: a channel of 0.5 becomes about 0.21. The weights add
    // up to 1, so black gives 0 and white 1.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours, 1 to 21; 3 is the usual floor for graphics.
double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    // Taking max and min makes the argument order irrelevant. White against black gives 1.05 /
    // 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// On a light and on a dark panel, a good part of the letter's solid pixels stand out from the
// panel, plain or tinted: a dark letter with a faint halo vanishes on a dark panel, a plain
// light one on a light panel. A tinted letter carries its light's colour.
TEST(StatusItemController, IconReadsOnLightAndDarkPanelsAtEachTraySizePlainOrTinted)
{
    const std::optional<Light> tints[] = {std::nullopt, Light::green, Light::yellow, Light::red};
    for (const auto tint : tints) {
        const QIcon icon = StatusItemController::icon(tint);
        // The panels' luminances are about 0.79 and 0.013, so a contrast of 3 needs a pixel below
        // roughly 0.23 on the light one and above roughly 0.14 on the dark one.
        for (const QColor panel : {QColor(0xe6, 0xe6, 0xe6), QColor(0x1e, 0x1e, 0x1e)}) {
            for (int size : {16, 22, 24, 32}) {
                SCOPED_TRACE("tint " + std::to_string(tint ? int(*tint) : -1) + " size " + std::to_string(size) +
                             " on " + panel.name().toStdString());
                const QImage image = icon.pixmap(size).toImage();
                ASSERT_EQ(image.size(), QSize(size, size));
                int solid = 0;
                int standingOut = 0;
                int tinted = 0;
                for (int y = 0; y < size; ++y) {
                    for (int x = 0; x < size; ++x) {
                        const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                        // Partly transparent edge pixels would blend with the panel, so their own
                        // colour says little about what is seen.
                        if (pixel.alpha() < 255)
                            continue;
                        ++solid;
                        standingOut += contrast(pixel, panel) >= 3.0;
                        if (tint) {
                            const QColor want = TrafficLight::tint(*tint, true);
                            // The three channel differences are summed: 9 off in each makes 27 and
                            // counts, 10 off in each makes 30 and does not.
                            tinted += std::abs(pixel.red() - want.red()) + std::abs(pixel.green() - want.green()) +
                                          std::abs(pixel.blue() - want.blue()) <
                                      30;
                        }
                    }
                }
                // Without this floor an empty image would pass the shares below, since 0 >= 0.
                // Those ask for a quarter of the solid pixels to stand out and a fifth to carry
                // the tint, multiplied out to avoid integer division.
                EXPECT_GT(solid, size) << "a letter is there, not a blank or a blur";
                EXPECT_GE(standingOut * 4, solid);
                if (tint) {
                    EXPECT_GE(tinted * 5, solid) << "the letter carries the light's colour";
                }
            }
        }
    }
}

// Font files the process has mapped: a font engine maps its file while it lives.
int mappedFontFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    // The path ends each line of the maps file, so the suffix is enough. A file mapped in several
    // pieces counts once per piece, which is fine for comparing two readings.
    for (const QByteArray& line : maps.readAll().split('\n'))
        count += line.endsWith(".ttf") || line.endsWith(".otf") || line.endsWith(".ttc") || line.endsWith(".pfb");
    return count;
}

// After launch the program lets go of its font engines; a later tint paints the letter's
// outline again without loading a font.
TEST(StatusItemController, ANewTintLoadsNoFont)
{
    const QImage plain = StatusItemController::icon().pixmap(22).toImage();
    // The plain icon is drawn first, so the letter already exists when the fonts go. The count is
    // taken after the cleanup, so that a font loaded for the red icon would raise it.
    QFont::cleanup();
    const int before = mappedFontFiles();
    const QIcon red = StatusItemController::icon(Light::red);
    EXPECT_EQ(mappedFontFiles(), before);
    EXPECT_EQ(StatusItemController::icon().pixmap(22).toImage(), plain) << "the same letter as before";
    EXPECT_NE(red.pixmap(22).toImage(), plain);
}

} // namespace
} // namespace kelvo
