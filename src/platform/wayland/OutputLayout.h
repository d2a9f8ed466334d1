#pragma once

// What an output says about itself, and which output the strip belongs on. Pure logic.

#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace kelvo::wayland {

struct OutputState
{
    // The current mode, in device pixels.
    QSize mode;
    // wl_output's integer scale; for a fractional scale the compositor rounds up.
    int scale = 1;
    // What xdg-output states: the output's place and size in the compositor's layout. Empty
    // where it is not offered or has not told yet.
    QRect logical;

    // Surface coordinates: the logical size where stated, else the mode over the scale.
    QRect logicalRect() const;
    // Device pixels per surface pixel as the compositor draws the output: the mode over the
    // logical size (either way round, for a rotated output); 0 until both are known.
    double pixelRatio() const;
};

// The output showing the toolkit's primary screen (same rectangle, else the one holding its
// top-left corner), else the first; nothing without outputs.
std::optional<std::size_t> primaryIndex(const std::vector<QRect>& outputs, const QRect& primaryScreen);

} // namespace kelvo::wayland
