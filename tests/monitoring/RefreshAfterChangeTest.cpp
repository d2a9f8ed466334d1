/*
 * Plays timelines of changes and checks against RefreshAfterChange, which tells when a network
 * change or a resume calls for a refresh round. Times are offsets from one fixed origin and are
 * passed in, so nothing here sleeps. Changes and checks go to the same rule in the order written,
 * each check seeing the state the earlier steps left.
 */
#include "monitoring/RefreshAfterChange.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace kelvo {
namespace {

using Cause = RefreshAfterChange::Cause;
// The quiet time wanted after the last change, and below it the cap counted from a burst's first
// change.
constexpr auto settle = 500ms;
constexpr auto longest = 3s;

// One step of a timeline: a change, or a look at the rule with the checker's rounds as given.
struct Step
{
    // Decides which of the fields below are read.
    enum Kind { change, check } kind;
    Clock::duration at;
    Cause cause = Cause::networkChanged; // change
    RefreshAfterChange::Rounds rounds{}; // check
    std::optional<Cause> expected{};     // check
};

Clock::time_point t0()
{
    // Set once, on the first call, so that offsets taken in different steps can be compared.
    static const Clock::time_point origin = Clock::now();
    return origin;
}

Step change(Clock::duration at, Cause cause = Cause::networkChanged)
{
    return {Step::change, at, cause};
}

Step check(Clock::duration at, std::optional<Cause> expected, int running = 0,
           std::optional<Clock::duration> lastStart = std::nullopt)
{
    RefreshAfterChange::Rounds rounds{running, {}};
    // Negative offsets are allowed: -100ms is a round that began before the first change.
    if (lastStart)
        rounds.lastStart = t0() + *lastStart;
    return {Step::check, at, Cause::networkChanged, rounds, expected};
}

// In the flapping case no gap reaches 500ms, so the cap gives the round at 3s. The change at
// 3200ms then opens a new burst, which settles at 3700ms.
TEST(RefreshAfterChangeTest, OneRoundPerSettledBurstAndNoneOverARoundThatCoversIt)
{
    const struct
    {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"one change: a round once it has settled",
         {change(0ms), check(499ms, std::nullopt), check(500ms, Cause::networkChanged), check(2s, std::nullopt)}},
        {"a burst: one round after its last change",
         {change(0ms), change(300ms), change(600ms), check(500ms, std::nullopt), check(1100ms, Cause::networkChanged),
          check(1200ms, std::nullopt)}},
        {"a link that keeps flapping still gets a round at the longest wait",
         {change(0ms), change(400ms), change(800ms), change(1200ms), change(1600ms), change(2000ms), change(2400ms),
          change(2800ms), check(3s, Cause::networkChanged), change(3200ms), check(3700ms, Cause::networkChanged)}},
        {"a resume names the round, whatever came first",
         {change(0ms), change(100ms, Cause::resumed), change(200ms), check(700ms, Cause::resumed)}},
        {"a round that began after the last change covers it, running or done",
         {change(0ms), check(500ms, std::nullopt, 1, 200ms), check(600ms, std::nullopt, 0, 200ms)}},
        {"a round that began before the change is let finish, then one more runs",
         {change(0ms), check(500ms, std::nullopt, 1, -100ms), check(1500ms, Cause::networkChanged, 0, -100ms),
          check(1600ms, std::nullopt, 0, -100ms)}},
        {"a change during a round that covered an earlier one asks again",
         {change(0ms), change(800ms), check(1300ms, Cause::networkChanged, 0, 400ms)}},
        {"nothing changed: no round", {check(0ms, std::nullopt), check(10s, std::nullopt, 1, 0ms)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RefreshAfterChange rule(settle, longest);
        for (const Step& step : c.steps) {
            if (step.kind == Step::change) {
                rule.changed(step.cause, t0() + step.at);
                continue;
            }
            SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(step.at).count());
            // A check that returns a cause also uses it up, which is why a later check in the same
            // timeline expects nothing.
            EXPECT_EQ(rule.check(t0() + step.at, step.rounds), step.expected);
        }
    }
}

TEST(RefreshAfterChangeTest, ChangedSaysWhenToLookAgain)
{
    RefreshAfterChange rule(settle, longest);
    EXPECT_EQ(rule.changed(Cause::networkChanged, t0()), t0() + 500ms);
    // Settling alone would say 3300ms, but the burst began at 0, so the cap of 3s wins.
    EXPECT_EQ(rule.changed(Cause::networkChanged, t0() + 2800ms), t0() + 3s);
    EXPECT_TRUE(rule.isPending());
}

} // namespace
} // namespace kelvo
