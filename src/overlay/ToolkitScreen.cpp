/*
 * Converts Qt's screen rectangles, whose y grows downwards, to the placement's bottom-left based
 * ones and back. Both directions flip about one line, the primary screen's bottom edge, which is
 * read anew at each call: a rectangle made before that edge moved does not flip back to the same
 * place.
 */
#include "overlay/ToolkitScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace kelvo::toolkitScreen {

namespace {

PlacementRect toPlacement(const QRect& r)
{
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

// The primary screen's bottom edge in the toolkit's top-left coordinates.
double referenceBottom()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Not QRect::bottom(), which is the last row: a screen at y 0 with 1080 rows gives 1080, not
    // 1079.
    return screen ? double(screen->geometry().y() + screen->geometry().height()) : 0.0;
}

} // namespace

std::optional<ScreenGeometry> primary()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const double bottom = referenceBottom();
    return ScreenGeometry{OverlayPlacement::flipped(toPlacement(screen->geometry()), bottom),
                          OverlayPlacement::flipped(toPlacement(screen->availableGeometry()), bottom)};
}

ScreenGeometry monitor(const QRect& screen, int topPanel)
{
    const double bottom = referenceBottom();
    return ScreenGeometry{OverlayPlacement::flipped(toPlacement(screen), bottom),
                          OverlayPlacement::flipped(toPlacement(screen.adjusted(0, topPanel, 0, 0)), bottom)};
}

PlacementRect toToolkit(const PlacementRect& rect)
{
    return OverlayPlacement::flipped(rect, referenceBottom());
}

QRect rounded(const PlacementRect& r)
{
    return QRect(int(std::lround(r.x)), int(std::lround(r.y)), int(std::lround(r.width)), int(std::lround(r.height)));
}

int topPanelOn(const QRect& screen, const std::vector<QRect>& topStruts, const std::optional<QRect>& workArea)
{
    if (topStruts.empty()) {
        const QRect inside = workArea ? (*workArea & screen) : QRect();
        return inside.isEmpty() ? 0 : inside.top() - screen.top();
    }
    int inset = 0;
    for (const QRect& band : topStruts) {
        // Only a band that shares a column with the screen counts. On a screen starting at row 0,
        // a band over rows 0 to 31 gives 31 + 1 - 0 = 32.
        if (band.left() <= screen.right() && band.right() >= screen.left())
            inset = std::max(inset, band.bottom() + 1 - screen.top());
    }
    // The cap keeps the height that monitor() leaves below the panels from going negative.
    return std::min(inset, screen.height());
}

} // namespace kelvo::toolkitScreen
