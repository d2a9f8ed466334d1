#include "windows/ProgramIcon.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The SVG drawn at build time beside the program: its dark plate, its light letter and its green
// lamp, at each size a window or tray asks for.
TEST(ProgramIcon, IsTheProgramsSvgDrawnAtEachSize)
{
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull()) << "kelvostatus-<size>.png in the resources folder";
    for (int size : {16, 32, 64, 128}) {
        const QImage image = icon.pixmap(size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        const auto at = [&](double x, double y) { return QColor(image.pixel(int(x * size / 64), int(y * size / 64))); };
        EXPECT_EQ(at(8, 56).name(), "#2b2f36") << "plate at " << size;
        EXPECT_EQ(at(50, 14).name(), "#34c759") << "lamp at " << size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corner at " << size;
    }
}

} // namespace
} // namespace kelvo
