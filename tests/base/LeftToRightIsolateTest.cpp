#include "base/Format.h"

#include <gtest/gtest.h>

#include <unicode/ubidi.h>
#include <unicode/unistr.h>

#include <memory>

namespace kelvo {
namespace {

// The text as a bidi algorithm draws it from left to right in a paragraph of the given
// direction, the invisible controls left out.
std::string visualOrder(const std::string& text, UBiDiLevel paragraph)
{
    const icu::UnicodeString logical = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), ubidi_close);
    ubidi_setPara(bidi.get(), logical.getBuffer(), logical.length(), paragraph, nullptr, &status);
    UChar out[256];
    const int32_t length = ubidi_writeReordered(bidi.get(), out, 256, UBIDI_REMOVE_BIDI_CONTROLS, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    std::string result;
    icu::UnicodeString(out, length).toUTF8String(result);
    return result;
}

TEST(Format, LeftToRightIsolateKeepsATimestampInItsOrderInEitherDirection)
{
    const std::string stamps[] = {
        "2026-12-21 09:04:56 -03:30",
        // ar_EG: Arabic-Indic digits with an ASCII offset.
        "\u0662\u0660\u0662\u0666-\u0661\u0662-\u0662\u0661 \u0660\u0669:\u0660\u0664:\u0665\u0666 -03:30",
        // fa_IR: extended Arabic-Indic digits.
        "\u06F1\u06F4\u06F0\u06F5-\u06F0\u06F9-\u06F3\u06F0 \u06F1\u06F8:\u06F0\u06F4:\u06F5\u06F6 Z",
    };
    for (const auto& stamp : stamps) {
        const std::string isolated = leftToRightIsolate(stamp);
        EXPECT_TRUE(isolated.starts_with("\u2066") && isolated.ends_with("\u2069")) << isolated;
        for (UBiDiLevel paragraph : {UBiDiLevel{0}, UBiDiLevel{1}})
            EXPECT_EQ(visualOrder(isolated, paragraph), stamp) << "paragraph level " << int(paragraph);
    }
    // Without the marks the Arabic stamp comes out time first and day first.
    EXPECT_NE(visualOrder("\u2066" + stamps[1] + "\u2069", 0), stamps[1]);
    EXPECT_EQ(leftToRightIsolate(""), "\u2066\u2069");
}

} // namespace
} // namespace kelvo
