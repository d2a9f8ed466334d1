#include "platform/DateFormat.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <unicode/ucal.h>
#include <unicode/uloc.h>

#include <cstdlib>
#include <regex>

namespace kelvo {
namespace {

TEST(Paths, ResourcesBesideTheProgram)
{
    const auto dir = paths::resourcesDir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->filename(), "resources");
    EXPECT_TRUE(paths::resource("kelvo.properties"));
    EXPECT_FALSE(paths::resource("no-such-file.properties"));
}

TEST(Paths, UserConfigDirFollowsXdgThenHome)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"/xdg/config", "/home/u", "/xdg/config"},
        {"", "/home/u", "/home/u/.config"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"relative/dir", "/home/u", "/home/u/.config"}, // XDG paths must be absolute
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
    };
    const std::string savedXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const bool hadXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const bool hadHome = std::getenv("HOME");
    auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
    for (const auto& c : cases) {
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        const auto dir = paths::userConfigDir();
        EXPECT_EQ(dir ? std::optional(dir->string()) : std::nullopt, c.expected)
            << "XDG_CONFIG_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
    set("XDG_CONFIG_HOME", hadXdg ? savedXdg.c_str() : nullptr);
    set("HOME", hadHome ? savedHome.c_str() : nullptr);
}

TEST(DateFormatter, PatternAndMediumStylesInTheDefaultLocaleAndZone)
{
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US", &status);
    ucal_setDefaultTimeZone(u"Asia/Kolkata", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    const auto when = std::chrono::system_clock::from_time_t(1714566896); // 2024-05-01T12:34:56Z

    EXPECT_EQ(DateFormatter::withPattern("yyyy-MM-dd HH:mm:ss ZZZZZ").format(when), "2024-05-01 18:04:56 +05:30");
    EXPECT_EQ(DateFormatter::mediumDateTime().format(when), "May 1, 2024, 6:04:56\u202FPM");

    ucal_setDefaultTimeZone(u"UTC", &status);
    EXPECT_EQ(DateFormatter::withPattern("yyyy-MM-dd HH:mm:ss ZZZZZ").format(when), "2024-05-01 12:34:56 Z");
}

} // namespace
} // namespace kelvo
