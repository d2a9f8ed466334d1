/*
 * Feeds timed reports from the routes x11Grab, portal and command into HotKeyRoutes and counts how
 * many come out as presses. The table tests go through toggles, which hands each report to accept
 * with a made-up time, so windows of hundreds of milliseconds are checked without waiting. heldKey
 * and joined build the longer report lists. The last test goes the other way round: it opens
 * FakeRoute objects and presses them, so the count is seen at the handler given to the
 * constructor.
 */
#include "shell/HotKeyRoutes.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvo {
namespace {

using Route = HotKeyRoutes::Route;
using std::chrono::milliseconds;

struct Report
{
    Route route;
    int atMs;
};

// A fresh HotKeyRoutes per call, so no window carries over from one case to the next. atMs is an
// offset from a fixed start, not the real clock, and the reports have to be listed in time order.
// With repeat left empty the default key repeat applies.
int toggles(const std::vector<Report>& reports, HotKeyRoutes::RepeatSource repeat = {})
{
    HotKeyRoutes routes({}, std::move(repeat));
    const HotKeyRoutes::Clock::time_point start{};
    int n = 0;
    for (const Report& r : reports)
        n += routes.accept(r.route, start + milliseconds(r.atMs)) ? 1 : 0;
    return n;
}

TEST(HotKeyRoutes, OnePressOneToggleWhicheverRoutesReportIt)
{
    struct Case
    {
        const char* what;
        std::vector<Report> reports;
        int toggles;
    };
    // The cases pin the window between routes: a second route 400 ms after the counted press is
    // dropped, one 600 ms after it counts. The grab repeating itself is not held back, so 0, 80
    // and 160 give 3. In the case of the dropped report, portal at 500 is refused and portal at
    // 700 counts, as the window runs from the press at 0 and not from 500.
    const Case cases[] = {
        {"one route, one press", {{Route::x11Grab, 0}}, 1},
        {"grab and portal see the same press", {{Route::x11Grab, 0}, {Route::portal, 30}}, 1},
        {"portal first, then the grab", {{Route::portal, 0}, {Route::x11Grab, 5}}, 1},
        {"all three routes, one press", {{Route::portal, 0}, {Route::command, 250}, {Route::x11Grab, 400}}, 1},
        {"quick presses on one route all count", {{Route::x11Grab, 0}, {Route::x11Grab, 80}, {Route::x11Grab, 160}}, 3},
        {"two presses, each seen twice",
         {{Route::x11Grab, 0}, {Route::portal, 20}, {Route::x11Grab, 1000}, {Route::portal, 1020}},
         2},
        {"another route well after is a new press", {{Route::x11Grab, 0}, {Route::command, 600}}, 2},
        {"a dropped report does not extend the window",
         {{Route::x11Grab, 0}, {Route::portal, 500}, {Route::portal, 700}},
         2},
        {"same press by another route, then a new press by it",
         {{Route::command, 0}, {Route::x11Grab, 10}, {Route::x11Grab, 2000}},
         2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toggles(c.reports), c.toggles) << c.what;
}

// A held key's repeats, as the desktop's shortcut runs the command again for each.
std::vector<Report> heldKey(int startMs, int firstRepeatMs, int intervalMs, int heldMs)
{
    // heldMs is counted from startMs and includes the first delay: heldKey(0, 600, 40, 800) gives
    // 0, 600, 640 and so on to 800, seven reports. intervalMs has to be above zero for the loop to
    // end.
    std::vector<Report> out{{Route::command, startMs}};
    for (int at = startMs + firstRepeatMs; at <= startMs + heldMs; at += intervalMs)
        out.push_back({Route::command, at});
    return out;
}

std::vector<Report> joined(std::vector<Report> a, const std::vector<Report>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(HotKeyRoutes, AHeldKeysBurstOfCommandsIsOnePress)
{
    struct Case
    {
        const char* what;
        std::vector<Report> reports;
        int toggles;
    };
    // By default a first repeat 660 ms after the press still belongs to it, while a command 700 ms
    // after it is a press of its own. Inside a burst the gap is measured from the latest repeat,
    // not from the press: 800 to 1050 is 250 ms and still the same hold, 1500 to 2200 is 700 ms
    // and a new press.
    const Case cases[] = {
        {"held: one, another 600 ms later, then every 40 ms for 1 s", heldKey(0, 600, 40, 1600), 1},
        {"two requests 1 s apart", {{Route::command, 0}, {Route::command, 1000}}, 2},
        {"deliberate presses 0.7 s apart", {{Route::command, 0}, {Route::command, 700}, {Route::command, 1400}}, 3},
        {"a slow process start in the burst", joined(heldKey(0, 600, 40, 800), {{Route::command, 1050}, {Route::command, 1090}}), 1},
        {"held twice with a pause between", joined(heldKey(0, 660, 40, 1500), heldKey(2500, 660, 40, 1500)), 2},
        {"a press 0.7 s after the burst's last repeat", joined(heldKey(0, 660, 40, 1500), {{Route::command, 2200}}),
         2},
        {"the grab's press and its command burst",
         joined({{Route::x11Grab, 0}}, heldKey(50, 600, 40, 1000)),
         1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toggles(c.reports), c.toggles) << c.what;
}

// The keyboard's own delay sets the first window: a slow repeat is still the same press.
TEST(HotKeyRoutes, TheFirstWindowIsTheKeyboardsRepeatDelay)
{
    using std::chrono::milliseconds;
    const auto slow = [] { return HotKeyRoutes::KeyRepeat{milliseconds(850), milliseconds(100)}; };
    EXPECT_EQ(toggles(heldKey(0, 850, 100, 2000), slow), 1);
    // The same reports now give 2: at 850 ms the default window is over, so that repeat counts as
    // a second press, and the later ones, 100 ms apart, belong to it.
    EXPECT_EQ(toggles(heldKey(0, 850, 100, 2000)), 2) << "the default delay is shorter";
    // sway's 600 ms: a late first repeat is the same press up to 0.7 s.
    const auto sway = [] { return HotKeyRoutes::KeyRepeat{milliseconds(600), milliseconds(40)}; };
    EXPECT_EQ(toggles({{Route::command, 0}, {Route::command, 690}}, sway), 1);
    EXPECT_EQ(toggles({{Route::command, 0}, {Route::command, 700}}, sway), 2);
    const auto fast = [] { return HotKeyRoutes::KeyRepeat{milliseconds(250), milliseconds(30)}; };
    // A shorter delay narrows the window: 400 ms is within the default one but a new press here.
    EXPECT_EQ(toggles({{Route::command, 0}, {Route::command, 400}}, fast), 2);
    // Settings no hand repeats with: presses 1 s apart always count.
    const auto odd = [] { return HotKeyRoutes::KeyRepeat{milliseconds(5000), milliseconds(0)}; };
    EXPECT_EQ(toggles({{Route::command, 0}, {Route::command, 1000}}, odd), 2);
}

// open keeps the callback that HotKeyRoutes hands in, so a test plays the key by calling press,
// which is empty until then. retries points at the test's own counter, which has to outlive the
// route.
struct FakeRoute : HotKeyRoute
{
    HotKeyRoute::Press press;
    int* retries;
    bool ready = true;
    explicit FakeRoute(int* r) : retries(r) {}
    void open(Press onPress) override { press = std::move(onPress); }
    void retry() override { ++*retries; }
    bool isReady() const override { return ready; }
};

TEST(HotKeyRoutes, OpenedRoutesReachTheOneHandlerThroughTheSameCount)
{
    int pressed = 0;
    int retries = 0;
    HotKeyRoutes routes([&] { ++pressed; });
    auto grab = std::make_unique<FakeRoute>(&retries);
    auto command = std::make_unique<FakeRoute>(&retries);
    // Taken before the moves below: routes owns the objects from open on, so these pointers are
    // good only while it lives.
    FakeRoute* grabRoute = grab.get();
    FakeRoute* commandRoute = command.get();
    grabRoute->ready = false;
    routes.open(Route::x11Grab, std::move(grab));
    routes.open(Route::command, std::move(command));

    EXPECT_FALSE(routes.isReady(Route::x11Grab));
    EXPECT_TRUE(routes.isReady(Route::command));
    EXPECT_FALSE(routes.isReady(Route::portal)) << "never opened";

    grabRoute->press();
    commandRoute->press(); // the same press, by the desktop's shortcut too
    EXPECT_EQ(pressed, 1);
    // Both routes are to be retried, the ready one as well, so the shared counter reaches 2.
    routes.retry();
    EXPECT_EQ(retries, 2);
}

} // namespace
} // namespace kelvo
