#include "platform/DateFormat.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace kelvo {

namespace dates {

std::string timeLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "C";
}

bool isLocaleInstalled(const std::string& posixName)
{
    if (posixName.empty())
        return false;
    locale_t loaded = newlocale(LC_TIME_MASK, posixName.c_str(), static_cast<locale_t>(nullptr));
    if (!loaded)
        return false;
    freelocale(loaded);
    return true;
}

std::string icuLocale(std::string_view posixName, bool installed)
{
    if (!installed)
        return cLocale;
    // language[_territory][.codeset][@modifier]
    std::string_view modifier;
    if (const auto at = posixName.find('@'); at != std::string_view::npos) {
        modifier = posixName.substr(at + 1);
        posixName = posixName.substr(0, at);
    }
    posixName = posixName.substr(0, posixName.find('.'));
    if (posixName.empty() || posixName == "C" || posixName == "POSIX")
        return cLocale;

    // The modifiers that name a script; others (euro, valencia, ...) do not change dates.
    std::string_view script;
    if (modifier == "latin")
        script = "Latn";
    else if (modifier == "cyrillic")
        script = "Cyrl";
    else if (modifier == "devanagari")
        script = "Deva";
    std::string result(posixName.substr(0, posixName.find('_')));
    if (!script.empty())
        result.append("_").append(script);
    if (const auto underscore = posixName.find('_'); underscore != std::string_view::npos)
        result.append(posixName.substr(underscore));
    return result;
}

std::string userTimeLocale()
{
    const std::string name = timeLocaleName();
    return icuLocale(name, isLocaleInstalled(name));
}

long localUtcOffset(std::chrono::system_clock::time_point when)
{
    // localtime_r need not look at TZ again by itself.
    tzset();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return 0;
    return local.tm_gmtoff;
}

} // namespace dates

struct DateFormatter::Impl
{
    std::unique_ptr<icu::DateFormat> format;
    // The offset the format's zone has now; LONG_MIN before the first use.
    long zoneOffset = LONG_MIN;
};

DateFormatter::DateFormatter(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

namespace {

// Formats are given the C library's offset per instant (format()), so ICU's own default zone
// is never shown. Setting it once spares ICU detecting the host's zone and loading its rules.
void fixDefaultZone()
{
    static std::once_flag once;
    std::call_once(once, [] { icu::TimeZone::adoptDefault(new icu::SimpleTimeZone(0, u"local")); });
}

// ICU sets up its number formatters for good at their third use; until then each use reads the
// locale's data again. Used three times now, a formatter reads no more of it later, so the data
// pages released after launch (releaseLoadedData) stay released.
void warmUp(icu::DateFormat* format)
{
    if (!format)
        return;
    icu::UnicodeString text;
    for (int use = 0; use < 3; ++use) {
        text.remove();
        format->format(UDate(0), text);
    }
}

} // namespace

DateFormatter DateFormatter::withPattern(const std::string& pattern, const std::string& locale)
{
    fixDefaultZone();
    auto impl = std::make_unique<Impl>();
    UErrorCode status = U_ZERO_ERROR;
    impl->format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                           icu::Locale(locale.c_str()), status);
    if (U_FAILURE(status))
        impl->format.reset();
    warmUp(impl->format.get());
    return DateFormatter(std::move(impl));
}

DateFormatter DateFormatter::mediumDateTime(const std::string& locale)
{
    fixDefaultZone();
    auto impl = std::make_unique<Impl>();
    impl->format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kMedium,
                                                               icu::Locale(locale.c_str())));
    warmUp(impl->format.get());
    return DateFormatter(std::move(impl));
}

std::string DateFormatter::format(std::chrono::system_clock::time_point when) const
{
    if (!m_impl || !m_impl->format)
        return {};
    // A zone of the C library's offset at this instant: right for named zones, for POSIX rules
    // such as "IST-5:30" that ICU cannot read, and for whatever /etc/localtime holds.
    const long offset = dates::localUtcOffset(when);
    if (offset != m_impl->zoneOffset) {
        m_impl->format->adoptTimeZone(new icu::SimpleTimeZone(static_cast<int32_t>(offset * 1000), u"local"));
        m_impl->zoneOffset = offset;
    }
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    icu::UnicodeString text;
    m_impl->format->format(static_cast<UDate>(millis), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

void DateFormatter::releaseLoadedData()
{
    // ICU's data is one read-only library image: dropped pages come back from the page cache.
    dl_iterate_phdr(
        [](dl_phdr_info* library, std::size_t, void*) {
            if (!library->dlpi_name || !std::strstr(library->dlpi_name, "/libicudata.so"))
                return 0;
            const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
            for (int i = 0; i < library->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = library->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W))
                    continue;
                const std::uintptr_t start = (library->dlpi_addr + segment.p_vaddr + page - 1) & ~(page - 1);
                const std::uintptr_t end = (library->dlpi_addr + segment.p_vaddr + segment.p_memsz) & ~(page - 1);
                if (end > start)
                    madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
            }
            return 1;
        },
        nullptr);
}

} // namespace kelvo
