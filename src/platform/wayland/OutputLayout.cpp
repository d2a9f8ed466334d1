/*
 * Works out an output's logical rectangle and pixel ratio from what it reports, and picks the
 * output that shows the primary screen.
 */
#include "platform/wayland/OutputLayout.h"

#include <algorithm>

namespace kelvo::wayland {

QRect OutputState::logicalRect() const
{
    if (!logical.isEmpty())
        return logical;
    if (mode.isEmpty())
        return QRect();
    // The divisor is at least 1: a 2560x1440 mode at scale 2 gives 1280x720.
    return QRect(logical.topLeft(), mode / std::max(1, scale));
}

double OutputState::pixelRatio() const
{
    const QSize size = logicalRect().size();
    if (size.isEmpty() || mode.isEmpty())
        return 0;
    // Longer side over longer side, so rotation cancels out: mode 3840x2160 shown as 1440x2560
    // gives 3840 / 2560 = 1.5.
    return double(std::max(mode.width(), mode.height())) / std::max(size.width(), size.height());
}

std::optional<std::size_t> primaryIndex(const std::vector<QRect>& outputs, const QRect& primaryScreen)
{
    if (outputs.empty())
        return std::nullopt;
    if (!primaryScreen.isEmpty()) {
        const auto same = std::find(outputs.begin(), outputs.end(), primaryScreen);
        if (same != outputs.end())
            return std::size_t(same - outputs.begin());
        const auto holding = std::find_if(outputs.begin(), outputs.end(),
                                          [&](const QRect& r) { return r.contains(primaryScreen.topLeft()); });
        if (holding != outputs.end())
            return std::size_t(holding - outputs.begin());
    }
    return 0;
}

} // namespace kelvo::wayland
