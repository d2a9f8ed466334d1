#include "platform/qt/KdeGlobalsWatch.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace kelvo {
namespace {

using Answers = DesktopPreferenceSource::Answers;

void application()
{
    static int argc = 1;
    static char name[] = "kelvo_shell_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

TEST(KdeGlobalsWatch, FollowsTheFileWrittenReplacedAndCreated)
{
    application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "kdeglobals";
    KdeGlobalsWatch watch(path);
    std::vector<Answers> seen;
    watch.watch([&](const Answers& answers) { seen.push_back(answers); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen.back().reducedMotion); // no file yet

    const auto waitFor = [&](std::size_t count) {
        return QTest::qWaitFor([&] { return seen.size() >= count; }, 10000);
    };
    // Created.
    std::ofstream(path) << "[KDE]\nAnimationDurationFactor=0\n";
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(seen.back().reducedMotion, true);
    // Replaced, as KDE and editors save: a new file renamed over the old one.
    const auto replacement = path.parent_path() / "kdeglobals.new";
    std::ofstream(replacement) << "[KDE]\nAnimationDurationFactor=1\ncontrast=9\n";
    std::filesystem::rename(replacement, path);
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(seen.back().reducedMotion, false);
    EXPECT_EQ(seen.back().highContrast, true);
    // Written in place after the replacement: the new file is watched too.
    std::ofstream(path, std::ios::trunc) << "[KDE]\nAnimationDurationFactor=0\ncontrast=9\n";
    ASSERT_TRUE(waitFor(4));
    EXPECT_EQ(seen.back().reducedMotion, true);
    // Removed: nothing asked for any more.
    std::filesystem::remove(path);
    ASSERT_TRUE(waitFor(5));
    EXPECT_FALSE(seen.back().reducedMotion);
    EXPECT_FALSE(seen.back().highContrast);
}

} // namespace
} // namespace kelvo
