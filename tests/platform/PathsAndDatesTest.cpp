/*
 * Tests where the program finds its resources and the user's settings, and how dates are formatted
 * for the user's locale and zone. Both depend on environment variables, so the tests set them
 * through ScopedEnvironment, which puts the old values back at the end of its scope. The date
 * tests go from the environment to a locale name, from there to an ICU locale, and then compare
 * formatted text for fixed instants. The last two format again after ICU's data has been released,
 * checking first the text and then the memory in use.
 */
#include "platform/DateFormat.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvo {
namespace {

// Sets environment variables for one scope and puts the old values back.
class ScopedEnvironment
{
public:
    void set(const char* name, const char* value)
    {
        // Only the first call for a name saves the old value. The tests set the same name
        // repeatedly, and a later save would record a test's own value as the one to restore.
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name);
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        // A null value removes the variable, while an empty string sets it to empty; the tables
        // below rely on telling the two apart.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        // Makes the C library read the restored TZ again, since a change of the variable alone
        // need not reach its zone state.
        tzset();
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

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
    // An empty or relative XDG value counts as unset: "relative/dir" with the home "/home/u" gives
    // "/home/u/.config". Without a usable home there is no directory at all.
    const Case cases[] = {
        {"/xdg/config", "/home/u", "/xdg/config"},
        {"", "/home/u", "/home/u/.config"},
        {nullptr, "/home/u", "/home/u/.config"},
        {"relative/dir", "/home/u", "/home/u/.config"}, // XDG paths must be absolute
        {nullptr, nullptr, std::nullopt},
        {nullptr, "", std::nullopt},
    };
    ScopedEnvironment environment;
    for (const auto& c : cases) {
        environment.set("XDG_CONFIG_HOME", c.xdg);
        environment.set("HOME", c.home);
        const auto dir = paths::userConfigDir();
        EXPECT_EQ(dir ? std::optional(dir->string()) : std::nullopt, c.expected)
            << "XDG_CONFIG_HOME=" << (c.xdg ? c.xdg : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

// Which locale and zone the user's dates follow, as the C library picks them: the locale from
// LC_ALL over LC_TIME over LANG (the C locale's formats where that locale is not installed),
// the zone whatever localtime_r uses, POSIX rules included.
TEST(DateFormatter, LocaleAndZoneAsTheCLibraryChoosesThem)
{
    struct Case
    {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
        // Handed to icuLocale() in place of the system's answer, so the rows do not depend on
        // which locales the test machine has.
        bool installed;
        // In a POSIX rule the sign is the reverse of the usual one: "IST-5:30" lies east of
        // Greenwich, so 12:34 UTC becomes 18:04. The EST5EDT rule switches on the second Sunday of
        // March and the first Sunday of November, giving -04:00 for the July instant and -05:00
        // for the December one.
        const char* tz;
        std::time_t when;
        const char* stamp;
        const char* medium;
    };
    constexpr std::time_t december = 1797856496; // 2026-12-21T12:34:56Z
    constexpr std::time_t july = 1782909296;     // 2026-07-01T12:34:56Z
    // Empty variables are passed over like unset ones: the row with an empty LC_ALL and LANG takes
    // its locale from LC_TIME. Its zone, 13:45 ahead, also carries 12:34 on the 21st over to 02:19
    // on the 22nd.
    const Case cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true, "UTC", december, "2026-12-21 12:34:56 Z",
         "Dec 21, 2026, 12:34:56\u202FPM"},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", true, "Asia/Kolkata", december, "2026-12-21 18:04:56 +05:30",
         "21.12.2026, 18:04:56"},
        {"fr_CA.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", true, "America/St_Johns", december, "2026-12-21 09:04:56 -03:30",
         "21 d\u00E9c. 2026, 09 h 04 min 56 s"},
        {"", "ja_JP.UTF-8", "", true, "Pacific/Chatham", december, "2026-12-22 02:19:56 +13:45", "2026/12/22 2:19:56"},
        {nullptr, nullptr, "ar_EG.UTF-8", true, "IST-5:30", december,
         "\u0662\u0660\u0662\u0666-\u0661\u0662-\u0662\u0661 \u0661\u0668:\u0660\u0664:\u0665\u0666 +05:30",
         "\u0662\u0661\u200F/\u0661\u0662\u200F/\u0662\u0660\u0662\u0666\u060C \u0666:\u0660\u0664:\u0665\u0666 "
         "\u0645"},
        {nullptr, nullptr, "de_DE.UTF-8", true, "EST5EDT,M3.2.0,M11.1.0", july, "2026-07-01 08:34:56 -04:00",
         "01.07.2026, 08:34:56"},
        {nullptr, nullptr, "de_DE.UTF-8", true, "EST5EDT,M3.2.0,M11.1.0", december, "2026-12-21 07:34:56 -05:00",
         "21.12.2026, 07:34:56"},
        {nullptr, nullptr, "sr_RS.UTF-8@latin", true, "<+0545>-5:45", december, "2026-12-21 18:19:56 +05:45",
         "21. 12. 2026. 18:19:56"},
        // Not installed: the C locale's formats, as `date` falls back.
        {nullptr, nullptr, "sv_SE.UTF-8", false, ":Asia/Kolkata", december, "2026-12-21 18:04:56 +05:30",
         "Dec 21, 2026, 6:04:56\u202FPM"},
        {nullptr, nullptr, nullptr, true, "", december, "2026-12-21 12:34:56 Z", "Dec 21, 2026, 12:34:56\u202FPM"},
        {nullptr, nullptr, "C.UTF-8", true, "No/Such_Zone", december, "2026-12-21 12:34:56 Z",
         "Dec 21, 2026, 12:34:56\u202FPM"},
    };
    for (const auto& c : cases) {
        // Created anew for each row, so the old environment is back before the next row sets its
        // own.
        ScopedEnvironment environment;
        environment.set("LC_ALL", c.lcAll);
        environment.set("LC_TIME", c.lcTime);
        environment.set("LANG", c.lang);
        environment.set("TZ", c.tz);
        const std::string locale = dates::icuLocale(dates::timeLocaleName(), c.installed);
        const auto when = std::chrono::system_clock::from_time_t(c.when);
        // The fixed pattern shows the zone and the digits apart from the locale's layout; ZZZZZ
        // prints "Z" for a zero offset and otherwise hours and minutes such as "+05:30".
        EXPECT_EQ(DateFormatter::withPattern("yyyy-MM-dd HH:mm:ss ZZZZZ", locale).format(when), c.stamp)
            << "LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)") << " LC_TIME=" << (c.lcTime ? c.lcTime : "(unset)")
            << " LANG=" << (c.lang ? c.lang : "(unset)") << " TZ=" << c.tz;
        EXPECT_EQ(DateFormatter::mediumDateTime(locale).format(when), c.medium)
            << "locale " << locale << " TZ=" << c.tz;
    }
}

// The system's own answer on whether a locale exists, and the formatters' default locale.
TEST(DateFormatter, DefaultLocaleFallsBackAsTheSystemDoes)
{
    EXPECT_TRUE(dates::isLocaleInstalled("C.UTF-8"));
    EXPECT_TRUE(dates::isLocaleInstalled("POSIX"));
    EXPECT_FALSE(dates::isLocaleInstalled("xx_XX.UTF-8"));
    EXPECT_FALSE(dates::isLocaleInstalled(""));
    // The codeset is dropped in each case, "@latin" turns into the script part "Latn", and "@euro"
    // has no counterpart and disappears.
    EXPECT_EQ(dates::icuLocale("sr_RS.UTF-8@latin", true), "sr_Latn_RS");
    EXPECT_EQ(dates::icuLocale("de_DE@euro", true), "de_DE");
    EXPECT_EQ(dates::icuLocale("POSIX", true), dates::cLocale);

    ScopedEnvironment environment;
    environment.set("TZ", "UTC");
    environment.set("LANG", "de_DE.UTF-8");
    // LC_ALL wins over LANG even though it names a locale that does not exist. The result is
    // therefore the C locale's format and not the German one.
    environment.set("LC_ALL", "xx_XX.UTF-8");
    EXPECT_EQ(dates::userTimeLocale(), dates::cLocale);
    const auto when = std::chrono::system_clock::from_time_t(1797856496);
    EXPECT_EQ(DateFormatter::mediumDateTime().format(when), "Dec 21, 2026, 12:34:56\u202FPM");

    // One formatter follows a change of zone between two uses.
    const auto stamp = DateFormatter::withPattern("HH:mm ZZZZZ");
    EXPECT_EQ(stamp.format(when), "12:34 Z");
    // The same formatter must now print 18:04 for 12:34 UTC, so the zone has to be looked up at
    // each use and not kept from construction.
    environment.set("TZ", "IST-5:30");
    EXPECT_EQ(stamp.format(when), "18:04 +05:30");
}

// Formatters built before ICU's data pages are handed back format as before, and new ones
// read the data again.
TEST(DateFormatter, FormatsTheSameAfterItsLoadedDataIsReleased)
{
    ScopedEnvironment environment;
    environment.set("TZ", "Asia/Kolkata");
    const auto when = std::chrono::system_clock::from_time_t(1797856496);
    std::vector<std::pair<DateFormatter, std::string>> formatted;
    // The expected text is whatever each formatter gave before the release, so locales with other
    // digits and calendars can be covered without spelling out their output.
    for (const char* locale : {"en_US", "de_DE", "ar_EG", "th_TH", "fa_IR"}) {
        for (int style = 0; style < 2; ++style) {
            auto formatter = style == 0 ? DateFormatter::withPattern("yyyy-MM-dd HH:mm:ss ZZZZZ", locale)
                                        : DateFormatter::mediumDateTime(locale);
            std::string text = formatter.format(when);
            ASSERT_FALSE(text.empty()) << locale;
            formatted.emplace_back(std::move(formatter), std::move(text));
        }
    }
    DateFormatter::releaseLoadedData();
    for (const auto& [formatter, text] : formatted)
        EXPECT_EQ(formatter.format(when), text);
    // A formatter built before the release must also follow a change to a zone it was not using,
    // and a new one must be able to load the data again.
    environment.set("TZ", "UTC");
    EXPECT_EQ(formatted.front().first.format(when), "2026-12-21 12:34:56 Z");
    EXPECT_EQ(DateFormatter::mediumDateTime("en_US").format(when), "Dec 21, 2026, 12:34:56\u202FPM");
}

// ICU's data pages in this process, in KiB.
long icuDataResident()
{
    std::ifstream maps("/proc/self/smaps");
    long kib = 0;
    bool icuData = false;
    for (std::string line; std::getline(maps, line);) {
        // A mapping begins with a line such as "7f12a000-7f12b000 r--p", followed by its fields.
        // Testing the first character alone is not enough, as "Anonymous:" also starts with a hex
        // digit; the early dash settles it. When there is no dash, find() returns a huge value and
        // the test fails.
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16)
            icuData = line.find("/libicudata.so") != std::string::npos;
        else if (icuData && line.starts_with("Rss:"))
            kib += std::stol(line.substr(4));
    }
    return kib;
}

// Once released, ICU's data stays released: the formatters made before read no more of it
// (a first use would otherwise read back some 0.4 MiB of it).
TEST(DateFormatter, ItsLoadedDataStaysReleasedAcrossLaterUses)
{
    const auto stamp = DateFormatter::withPattern("yyyy-MM-dd HH:mm:ss ZZZZZ", "en_US");
    const auto tip = DateFormatter::mediumDateTime("en_US");
    // Released before either formatter has been used, so the loop below contains their first use.
    DateFormatter::releaseLoadedData();
    const long released = icuDataResident();
    auto when = std::chrono::system_clock::from_time_t(1797856496);
    // The steps of 30 seconds give 12:34:56, 12:35:26 and 12:35:56, so the text changes from round
    // to round.
    for (int round = 0; round < 3; ++round, when += std::chrono::seconds(30)) {
        ASSERT_FALSE(stamp.format(when).empty());
        ASSERT_FALSE(tip.format(when).empty());
    }
    // The 128 KiB leave room for a few stray pages but stay well below what a first use would read
    // back.
    EXPECT_LE(icuDataResident() - released, 128) << "KiB of ICU's data read again";
}

} // namespace
} // namespace kelvo
