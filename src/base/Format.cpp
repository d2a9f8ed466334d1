/*
 * Turns numbers, hosts, times and UTF-8 text into strings for logs and display. The functions
 * share no state and each returns a new string. Escaping works byte by byte, while the bidi
 * functions that inspect characters go through forEachCodePoint, which hands over each code point
 * with its original bytes, so text is copied and not re-encoded.
 */
#include "base/Format.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>

namespace kelvo {

std::string shortestDecimal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminator, so result.ptr marks the end. 2.0 arrives as "2" and gains
    // ".0" below; 1e+30 is kept because of its "e", inf and nan because of their "n".
    std::string text(buffer, result.ptr);
    // Integral values get ".0"; exponent forms, inf and nan stay as they are.
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return text;
}

std::string hostPort(std::string_view host, long long port)
{
    // A colon is taken to mean IPv6, so host must come without brackets or it would get a second
    // pair.
    const bool bracket = host.find(':') != std::string_view::npos;
    std::string text = bracket ? "[" : "";
    text += host;
    text += bracket ? "]:" : ":";
    return text + std::to_string(port);
}

std::string printable(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be escaped as
        // controls without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            result += c;
            continue;
        }
        switch (c) {
        case '\n':
            result += "\\n";
            break;
        case '\r':
            result += "\\r";
            break;
        case '\t':
            result += "\\t";
            break;
        default: {
            constexpr char digits[] = "0123456789ABCDEF";
            result += "\\x";
            // High nibble first: 0x1B gives "\x1B".
            result += digits[byte >> 4];
            result += digits[byte & 0xF];
        }
        }
    }
    return result;
}

namespace {

// Calls visit(codePoint, itsBytes) for each code point of the UTF-8 text.
template <typename Visit> void forEachCodePoint(std::string_view text, Visit visit)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        // Moves i past the sequence even when it is ill-formed; c is then negative, and visit
        // still gets the bytes.
        U8_NEXT(bytes, i, length, c);
        visit(c, text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
}

} // namespace

std::string leftToRightIsolate(std::string_view text)
{
    constexpr std::string_view isolate = "\u2066";
    constexpr std::string_view popIsolate = "\u2069";
    constexpr std::string_view leftToRightMark = "\u200E";
    std::string result(isolate);
    forEachCodePoint(text, [&](UChar32 c, std::string_view bytes) {
        result.append(bytes);
        // In "12:30" only the colon is followed by a mark.
        switch (u_charDirection(c)) {
        case U_EUROPEAN_NUMBER_SEPARATOR:
        case U_EUROPEAN_NUMBER_TERMINATOR:
        case U_COMMON_NUMBER_SEPARATOR:
        case U_WHITE_SPACE_NEUTRAL:
        case U_OTHER_NEUTRAL:
            result.append(leftToRightMark);
            break;
        default:
            break;
        }
    });
    result.append(popIsolate);
    return result;
}

std::string firstStrongIsolate(std::string_view text)
{
    return "\u2068" + std::string(text) + "\u2069";
}

std::string withoutBidiControls(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    forEachCodePoint(text, [&](UChar32 c, std::string_view bytes) {
        if (!u_hasBinaryProperty(c, UCHAR_BIDI_CONTROL))
            result.append(bytes);
    });
    return result;
}

std::string iso8601Utc(std::time_t when)
{
    std::tm utc{};
    gmtime_r(&when, &utc);
    char stamp[32];
    // Returns 0 if the stamp does not fit, which yields an empty string.
    const size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(stamp, length);
}

} // namespace kelvo
