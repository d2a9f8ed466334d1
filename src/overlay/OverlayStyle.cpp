#include "overlay/OverlayStyle.h"

#include <QFontDatabase>

namespace kelvo::overlayStyle {

QFont smallMonospacedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(smallFontPixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

QFont smallSystemFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(smallFontPixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

QColor secondaryTextColor(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6f);
    return color;
}

QColor backdropColor(const QPalette& palette, bool opaque)
{
    QColor color = palette.color(QPalette::Window);
    color.setAlphaF(opaque ? 1.0f : 0.8f);
    return color;
}

} // namespace kelvo::overlayStyle
