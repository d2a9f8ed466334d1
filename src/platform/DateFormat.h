#pragma once

// Dates in the user's locale and time zone, through ICU. The locale is the one the C library
// uses for times (LC_ALL, LC_TIME, LANG); the zone is the one localtime_r uses, so that the
// program shows what `date` shows, POSIX-style TZ values included.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace kelvo {

namespace dates {

// The locale ICU falls back to where the system uses the C locale.
inline constexpr const char* cLocale = "en_US_POSIX";

// The POSIX name of the locale for times: LC_ALL over LC_TIME over LANG, empty values counting
// as unset, "C" when none is set.
std::string timeLocaleName();

// Whether the C library can load that locale (a locale that is not generated cannot).
bool isLocaleInstalled(const std::string& posixName);

// The ICU locale for a POSIX name: "de_DE.UTF-8" → "de_DE", "sr_RS@latin" → "sr_Latn_RS";
// `cLocale` for C, POSIX and names the system does not have, as the C library falls back.
std::string icuLocale(std::string_view posixName, bool installed);

// The ICU locale that the user's time formats follow.
std::string userTimeLocale();

// The offset from UTC, in seconds, that localtime_r gives for the instant under the current TZ.
long localUtcOffset(std::chrono::system_clock::time_point when);

} // namespace dates

class DateFormatter
{
public:
    // A fixed pattern such as "yyyy-MM-dd HH:mm:ss ZZZZZ".
    static DateFormatter withPattern(const std::string& pattern, const std::string& locale = dates::userTimeLocale());
    // Medium date style and medium time style.
    static DateFormatter mediumDateTime(const std::string& locale = dates::userTimeLocale());

    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    ~DateFormatter();

    // In the zone the C library uses at that instant. Empty when ICU gives no text.
    std::string format(std::chrono::system_clock::time_point when) const;

    // Building a formatter reads ICU's locale data, about 2 MiB of it, which formatting does
    // not read again: its pages are handed back (to be read from the file again if needed).
    // Once the program's formatters are built.
    static void releaseLoadedData();

private:
    struct Impl;
    explicit DateFormatter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace kelvo
