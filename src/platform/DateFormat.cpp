#include "platform/DateFormat.h"

#include <unicode/udat.h>
#include <unicode/ustring.h>

#include <vector>

namespace kelvo {

struct DateFormatter::Impl
{
    UDateFormat* format = nullptr;
    ~Impl()
    {
        if (format)
            udat_close(format);
    }
};

namespace {

std::u16string toUtf16(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::u16string result(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(result.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    return U_SUCCESS(status) ? result : std::u16string();
}

std::string toUtf8(const UChar* text, int32_t length)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t size = 0;
    u_strToUTF8(nullptr, 0, &size, text, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::string result(static_cast<size_t>(size), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(result.data(), size, nullptr, text, length, &status);
    return U_SUCCESS(status) ? result : std::string();
}

} // namespace

DateFormatter::DateFormatter(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

DateFormatter DateFormatter::withPattern(const std::string& pattern)
{
    auto impl = std::make_unique<Impl>();
    const auto utf16 = toUtf16(pattern);
    UErrorCode status = U_ZERO_ERROR;
    // Default locale and default time zone.
    impl->format = udat_open(UDAT_PATTERN, UDAT_PATTERN, nullptr, nullptr, 0, utf16.data(),
                             static_cast<int32_t>(utf16.size()), &status);
    if (U_FAILURE(status) && impl->format) {
        udat_close(impl->format);
        impl->format = nullptr;
    }
    return DateFormatter(std::move(impl));
}

DateFormatter DateFormatter::mediumDateTime()
{
    auto impl = std::make_unique<Impl>();
    UErrorCode status = U_ZERO_ERROR;
    impl->format = udat_open(UDAT_MEDIUM, UDAT_MEDIUM, nullptr, nullptr, 0, nullptr, 0, &status);
    if (U_FAILURE(status) && impl->format) {
        udat_close(impl->format);
        impl->format = nullptr;
    }
    return DateFormatter(std::move(impl));
}

std::string DateFormatter::format(std::chrono::system_clock::time_point when) const
{
    if (!m_impl || !m_impl->format)
        return {};
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    std::vector<UChar> buffer(64);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = udat_format(m_impl->format, static_cast<UDate>(millis), buffer.data(),
                                 static_cast<int32_t>(buffer.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        buffer.resize(static_cast<size_t>(length) + 1);
        status = U_ZERO_ERROR;
        length = udat_format(m_impl->format, static_cast<UDate>(millis), buffer.data(),
                             static_cast<int32_t>(buffer.size()), nullptr, &status);
    }
    if (U_FAILURE(status))
        return {};
    return toUtf8(buffer.data(), length);
}

} // namespace kelvo
