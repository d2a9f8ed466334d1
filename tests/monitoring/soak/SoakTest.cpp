// Runs with the log on (LoggedMain.cpp). The full-size run is bench_SoakBench.

#include "base/Debug.h"
#include "monitoring/soak/SoakRun.h"

#include <gtest/gtest.h>

namespace kelvo::test {
namespace {

TEST(Soak, OverlappingRoundsAndABurstAnnounceOnceEachAndLeaveNoDescriptorBehind)
{
    ASSERT_TRUE(Debug::isEnabled()) << "the log is off";
    SoakRun soak;
    SoakRun::Options options;
    options.warmupRounds = 50;
    options.timerRounds = 1000;
    options.burst = 500;
    const auto f = soak.run(options);

    // Stops here when the run did not finish, since the exact counts below mean nothing for a run
    // cut short.
    ASSERT_TRUE(f.finished) << f.begins << " rounds begun, " << f.announcements << " announced, " << f.openProbes
                            << " probes open";
    // Both timer phases, the round of each stop, and the burst.
    EXPECT_GE(f.announcements, options.warmupRounds + options.timerRounds + 2 + options.burst);
    // The floor above is 50 + 1000 + 2 + 500 = 1552. A round that announced twice or not at all
    // sets these counts apart.
    EXPECT_EQ(f.begins, f.announcements);
    EXPECT_EQ(f.completes, f.announcements);
    EXPECT_EQ(f.burstAnnouncements, options.burst);
    // Four probes to a round, so 1552 rounds would make 6208.
    EXPECT_EQ(f.probes, 4 * f.begins);
    EXPECT_EQ(f.openProbes, 0);
    EXPECT_EQ(f.orderFaults, 0) << f.firstFault;
    EXPECT_EQ(f.strayLines, 0);
    RecordProperty("widestReading", f.widestReading);
    // The slack is two descriptors either way; losing one per round would show as a thousand or
    // more.
    EXPECT_NEAR(f.fdsAfterRounds, f.fdsWarm, 2);
    EXPECT_NEAR(f.fdsAfter, f.fdsWarm, 2);
    RecordProperty("rounds", f.begins);
    RecordProperty("fdsWarm", f.fdsWarm);
    RecordProperty("fdsAfter", f.fdsAfter);
    RecordProperty("rssGrowthKiB", std::to_string(f.rssAfterKiB - f.rssWarmKiB));
}

} // namespace
} // namespace kelvo::test
