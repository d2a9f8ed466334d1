/*
 * Takes font families from the desktop and colours from the caller's palette, then replaces only
 * size, weight or alpha. Nothing is cached, so a caller has to ask again to pick up a changed
 * theme.
 */
#include "overlay/OverlayStyle.h"

#include <QFontDatabase>

namespace kelvo::overlayStyle {

namespace {

QFont sized(QFontDatabase::SystemFont kind, int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(kind);
    // A pixel size replaces the point size that the desktop's font may carry.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont systemFont(int pixelSize, QFont::Weight weight)
{
    return sized(QFontDatabase::GeneralFont, pixelSize, weight);
}

QFont monospacedFont(int pixelSize, QFont::Weight weight)
{
    return sized(QFontDatabase::FixedFont, pixelSize, weight);
}

QFont smallMonospacedFont()
{
    return monospacedFont(smallFontPixelSize);
}

QFont smallSystemFont()
{
    return systemFont(smallFontPixelSize);
}

QColor secondaryTextColor(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6f);
    // Replaces the palette colour's own alpha; it does not scale it.
    return color;
}

QColor backdropColor(const QPalette& palette, bool opaque)
{
    QColor color = palette.color(QPalette::Window);
    color.setAlphaF(opaque ? 1.0f : 0.8f);
    return color;
}

} // namespace kelvo::overlayStyle
