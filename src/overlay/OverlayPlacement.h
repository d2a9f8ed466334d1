#pragma once

// Where the overlay goes: directly below the top panel, across the whole screen. Pure
// arithmetic on rectangles with the origin at the bottom left and y growing upwards; the
// window code converts from and to the toolkit's top-left coordinates.

#include <optional>
#include <string>

namespace kelvo {

struct PlacementRect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxY() const { return y + height; }
    bool operator==(const PlacementRect&) const = default;
};

struct ScreenGeometry
{
    PlacementRect frame;
    PlacementRect visibleFrame;
    // A full-screen window covers the panels: the strip gives way to it.
    bool fullScreen = false;
};

struct OverlayPlacement
{
    // The tray area's thickness on this platform, in logical pixels.
    static constexpr double statusBarThickness = 22.0;

    enum class Outcome { show, noScreen, menuBarHidden };

    Outcome outcome = Outcome::noScreen;
    PlacementRect frame;
    double menuBarHeight = 0;
    double overlayHeight = 0;
    // The diagnostic line of this decision.
    std::string message;

    bool visible() const { return outcome == Outcome::show; }

    // The placement with its menu-bar test: below the top panel, at the screen's top edge where
    // no panel is at the top, hidden under a full-screen window.
    static OverlayPlacement compute(const std::optional<ScreenGeometry>& screen, double thickness);
    // The frame without the menu-bar test, flush with the top of the visible frame (and never
    // above the screen's).
    static PlacementRect forcedFrame(const ScreenGeometry& screen, double thickness);
    // The strip's height for a status bar of that thickness.
    static constexpr double heightFor(double thickness) { return thickness + 6; }

    // Bottom-left based from top-left based and back (the same flip both ways). referenceBottom is
    // the bottom edge of the primary screen in top-left coordinates.
    static PlacementRect flipped(const PlacementRect& rect, double referenceBottom);
    // The part of the frame of that width, centred in it (the strip's plate), in whole pixels.
    static PlacementRect centredPart(const PlacementRect& frame, double width);
};

} // namespace kelvo
