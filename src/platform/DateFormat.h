#pragma once

// Dates in the user's locale and time zone, through ICU.

#include <chrono>
#include <memory>
#include <string>

namespace kelvo {

class DateFormatter
{
public:
    // A fixed pattern such as "yyyy-MM-dd HH:mm:ss ZZZZZ".
    static DateFormatter withPattern(const std::string& pattern);
    // Medium date style and medium time style.
    static DateFormatter mediumDateTime();

    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    ~DateFormatter();

    // Empty when ICU gives no text.
    std::string format(std::chrono::system_clock::time_point when) const;

private:
    struct Impl;
    explicit DateFormatter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace kelvo
