#include "base/Format.h"

#include <charconv>
#include <string_view>

namespace kelvo {

std::string shortestDecimal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Integral values get ".0"; exponent forms, inf and nan stay as they are.
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace kelvo
