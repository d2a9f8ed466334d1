#include "base/Format.h"

#include "support/VisualOrder.h"

#include <gtest/gtest.h>


#include <memory>

namespace kelvo {
namespace {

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
            EXPECT_EQ(test::visualOrder(isolated, paragraph), stamp) << "paragraph level " << int(paragraph);
    }
    // Without the marks the Arabic stamp comes out time first and day first.
    EXPECT_NE(test::visualOrder("\u2066" + stamps[1] + "\u2069", 0), stamps[1]);
    EXPECT_EQ(leftToRightIsolate(""), "\u2066\u2069");
}

} // namespace
} // namespace kelvo
