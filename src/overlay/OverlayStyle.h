#pragma once

// Fonts and colours shared by the strip's views.

#include <QColor>
#include <QFont>
#include <QPalette>

namespace kelvo::overlayStyle {

// The size of small controls' text, in logical pixels.
inline constexpr int smallFontPixelSize = 11;

QFont smallMonospacedFont();
// The proportional system font at the small size (its digits have equal widths).
QFont smallSystemFont();
// Dimmed text, as secondary labels show.
QColor secondaryTextColor(const QPalette& palette);
// The plate behind the strip: translucent over a compositor, opaque without one.
QColor backdropColor(const QPalette& palette, bool opaque);

} // namespace kelvo::overlayStyle
