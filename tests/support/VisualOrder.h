#pragma once

#include <gtest/gtest.h>

#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

namespace kelvo::test {

// The text as the bidi algorithm draws it from left to right in a paragraph of the given
// direction, the invisible controls left out.
inline std::string visualOrder(const std::string& text, UBiDiLevel paragraph)
{
    const icu::UnicodeString logical = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), ubidi_close);
    ubidi_setPara(bidi.get(), logical.getBuffer(), logical.length(), paragraph, nullptr, &status);
    UChar out[512];
    const int32_t length = ubidi_writeReordered(bidi.get(), out, 512, UBIDI_REMOVE_BIDI_CONTROLS, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    std::string result;
    icu::UnicodeString(out, length).toUTF8String(result);
    return result;
}

} // namespace kelvo::test
