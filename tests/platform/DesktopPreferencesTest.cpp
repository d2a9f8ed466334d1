/*
 * Checks how the desktop's high-contrast and reduced-motion settings are read and merged. Sources
 * report Answers, in which a field may be missing, through a callback given to watch().
 * DesktopPreferenceWatch merges several sources into plain on/off values, while FallbackSource
 * uses a second source to fill the fields the first leaves open. FakeSource hands its callback to
 * the test, which can then play late answers in a chosen order.
 */
#include "platform/DesktopPreferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace kelvo {
namespace {

using Answers = DesktopPreferenceSource::Answers;

TEST(DesktopPreferences, KdeGlobalsGroupsAndValues)
{
    const struct
    {
        const char* name;
        const char* text;
        std::optional<bool> highContrast;
        std::optional<bool> reducedMotion;
    } cases[] = {
        {"empty", "", std::nullopt, std::nullopt},
        {"no animations", "[KDE]\nAnimationDurationFactor=0\n", std::nullopt, true},
        {"slower animations", "[KDE]\nAnimationDurationFactor=0.5\ncontrast=4\n", false, false},
        {"high contrast, blanks and CRLF", "[General]\nName=x\r\n[KDE]\r\n contrast = 8\r\n", true, std::nullopt},
        {"the keys in another group count for nothing", "[General]\nAnimationDurationFactor=0\ncontrast=10\n",
         std::nullopt, std::nullopt},
        {"a value that is no number is skipped", "[KDE]\nAnimationDurationFactor=off\ncontrast=\n", std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        const Answers answers = kdeGlobalsAnswers(c.text);
        EXPECT_EQ(answers.highContrast, c.highContrast) << c.name;
        EXPECT_EQ(answers.reducedMotion, c.reducedMotion) << c.name;
    }
}

TEST(DesktopPreferences, KdeGlobalsFileMissingOrPresent)
{
    std::vector<Answers> seen;
    // The answer has to arrive before watch() returns, since this temporary source is gone at the
    // end of the statement. A missing file still reports once.
    KdeGlobalsFile("/nonexistent/kdeglobals").watch([&](const Answers& a) { seen.push_back(a); });
    ASSERT_EQ(seen.size(), 1u);
    // On an optional this checks that there is no value at all, not that the value is false.
    EXPECT_FALSE(seen[0].reducedMotion);

    // The process id keeps test runs going on at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("kelvo-kdeglobals-" + std::to_string(::getpid()));
    // The temporary stream closes at the end of this statement, so the text is written before the
    // file is read below.
    std::ofstream(path) << "[KDE]\nAnimationDurationFactor=0\n";
    KdeGlobalsFile(path).watch([&](const Answers& a) { seen.push_back(a); });
    std::filesystem::remove(path);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].reducedMotion, true);
}

// A source that answers when the test says so, as the portal answers later.
class FakeSource : public DesktopPreferenceSource
{
public:
    // Without atOnce the source stays silent until the test calls the kept callback. keep must
    // point to a variable that is still alive when watch() runs.
    explicit FakeSource(std::optional<Answers> atOnce, Changed* keep) : m_atOnce(atOnce), m_keep(keep) {}
    void watch(Changed changed) override
    {
        // The immediate answer goes out before the move, which would leave nothing usable to call.
        if (m_atOnce)
            changed(*m_atOnce);
        *m_keep = std::move(changed);
    }

private:
    std::optional<Answers> m_atOnce;
    Changed* m_keep;
};

// A setting is on as soon as one source says on, and a source with no answer counts as off. A new
// answer replaces that source's previous one as a whole.
TEST(DesktopPreferences, WatchCombinesSourcesAndReportsOnlyChanges)
{
    DesktopPreferenceSource::Changed portal;
    DesktopPreferenceSource::Changed file;
    std::vector<std::unique_ptr<DesktopPreferenceSource>> sources;
    sources.push_back(std::make_unique<FakeSource>(std::nullopt, &portal));
    // The fields are high contrast, then reduced motion.
    sources.push_back(std::make_unique<FakeSource>(Answers{false, true}, &file));
    std::vector<DesktopPreferences> reported;
    DesktopPreferenceWatch watch(std::move(sources), [&](const DesktopPreferences& p) { reported.push_back(p); });

    // Once at start, with what the file said.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], (DesktopPreferences{false, true}));
    // The portal answers later: high contrast on; it cannot turn off what the file asks for.
    portal(Answers{true, false});
    ASSERT_EQ(reported.size(), 2u);
    // High contrast comes from the portal and reduced motion from the file, although each says off
    // to the other's setting.
    EXPECT_EQ(reported[1], (DesktopPreferences{true, true}));
    portal(Answers{true, false}); // the same again: nothing new
    EXPECT_EQ(reported.size(), 2u);
    // Two changes, two reports: the file's empty answer takes away reduced motion, giving {true,
    // false}, and the portal's then takes away high contrast, giving {false, false}.
    file(Answers{});
    portal(Answers{false, std::nullopt});
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_EQ(watch.current(), (DesktopPreferences{false, false}));
}

TEST(DesktopPreferences, FallbackAnswersWhereTheFirstSourceHasNoAnswer)
{
    DesktopPreferenceSource::Changed portal;
    DesktopPreferenceSource::Changed gsettings;
    // The second source is passed as a factory, so that it need not exist until the first leaves
    // something open.
    FallbackSource fallback(std::make_unique<FakeSource>(std::nullopt, &portal),
                            [&] { return std::make_unique<FakeSource>(Answers{true, true}, &gsettings); });
    std::vector<Answers> seen;
    fallback.watch([&](const Answers& answers) { seen.push_back(answers); });

    // The second source waits for the first to have answered.
    EXPECT_TRUE(seen.empty());
    // FakeSource fills this variable in watch(), so an empty one shows that the second source is
    // not being watched yet.
    EXPECT_FALSE(gsettings);
    // No portal: the second source's answers.
    portal(Answers{});
    // The portal's empty answer started the second source, which replied at once with {true,
    // true}.
    ASSERT_TRUE(gsettings);
    EXPECT_EQ(seen.back().highContrast, true);
    EXPECT_EQ(seen.back().reducedMotion, true);
    // The portal answers one of them later, and its answer wins even where it says off.
    portal(Answers{false, std::nullopt});
    // The merge goes field by field: {false, none} over {true, true} gives {false, true}.
    EXPECT_EQ(seen.back().highContrast, false);
    EXPECT_EQ(seen.back().reducedMotion, true);
    // A change in the second source shows through just where the portal is silent: reduced motion
    // goes off, high contrast keeps the portal's value.
    gsettings(Answers{true, false});
    EXPECT_EQ(seen.back().highContrast, false);
    EXPECT_EQ(seen.back().reducedMotion, false);
}

// An explicit false is an answer too, so {false, true} leaves nothing for the second source to
// fill.
TEST(DesktopPreferences, FallbackNeverStartsTheSecondSourceWhenTheFirstAnswersBoth)
{
    DesktopPreferenceSource::Changed portal;
    DesktopPreferenceSource::Changed gsettings;
    bool made = false;
    FallbackSource fallback(std::make_unique<FakeSource>(Answers{false, true}, &portal), [&] {
        made = true;
        return std::make_unique<FakeSource>(Answers{true, false}, &gsettings);
    });
    std::vector<Answers> seen;
    fallback.watch([&](const Answers& answers) { seen.push_back(answers); });

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.back().highContrast, false);
    EXPECT_EQ(seen.back().reducedMotion, true);
    EXPECT_FALSE(made);
}

// Where GSettings cannot be loaded, the first source's answers stand alone.
TEST(DesktopPreferences, FallbackWithoutASecondSource)
{
    DesktopPreferenceSource::Changed portal;
    FallbackSource fallback(std::make_unique<FakeSource>(std::nullopt, &portal), [] { return nullptr; });
    std::vector<Answers> seen;
    fallback.watch([&](const Answers& answers) { seen.push_back(answers); });
    portal(Answers{true, std::nullopt});
    // The null factory result causes no extra report, and the open field is passed on as nullopt,
    // not turned into false.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.back().highContrast, true);
    EXPECT_EQ(seen.back().reducedMotion, std::nullopt);
}

} // namespace
} // namespace kelvo
