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

int toggles(const std::vector<Report>& reports)
{
    HotKeyRoutes routes;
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

} // namespace
} // namespace kelvo
