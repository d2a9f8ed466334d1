#pragma once

// Fonts and colours shared by the strip's views and the program's windows.

#include <QColor>
#include <QFont>
#include <QPalette>

namespace kelvo::overlayStyle {

// The size of small controls' text, in logical pixels.
inline constexpr int smallFontPixelSize = 11;

// The desktop's proportional and fixed-pitch fonts at a size in logical pixels.
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(int pixelSize, QFont::Weight weight = QFont::Normal);

QFont smallMonospacedFont();
// The proportional system font at the small size (its digits have equal widths).
QFont smallSystemFont();
// Dimmed text, as secondary labels show.
QColor secondaryTextColor(const QPalette& palette);
// The plate behind the strip: translucent over a compositor, opaque without one.
QColor backdropColor(const QPalette& palette, bool opaque);

} // namespace kelvo::overlayStyle
