// Any bytes as a properties file, and every value as a port text.

#include "base/Config.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto properties = kelvo::Config::parseProperties(text);
    for (const auto& [key, value] : properties) {
        // Keys are never empty and neither keys nor values keep blanks at their ends.
        if (key.empty() || key.front() == ' ' || key.back() == ' ' || key.front() == '\t' || key.back() == '\t')
            std::abort();
        if (!value.empty() && (value.front() == ' ' || value.back() == ' '))
            std::abort();
        (void)kelvo::Config::parseInteger(value);
    }
    (void)kelvo::Config::parseInteger(text);
    // One byte-order mark in front changes nothing.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (!text.starts_with(byteOrderMark) &&
        kelvo::Config::parseProperties(std::string(byteOrderMark) + std::string(text)) != properties)
        std::abort();
    return 0;
}
