#pragma once

// Plasma 6 draws a floating panel one gap away from the screen's edges but reserves only its
// thickness: windows may come up to the panel's reserved edge (the panel then stops floating),
// and anything placed there by that edge lies under the floating panel's lower part. Plasma 5
// reserved the gap too. Which panels float is in Plasma's own files: the containments (with their
// screen and edge) in plasma-org.kde.plasma.desktop-appletsrc, their views in plasmashellrc.

#include <string_view>

namespace kelvo::plasmaPanels {

// Plasma's spacing around a floating panel, in logical pixels.
constexpr int floatingGap = 8;

// How far below its reserved space a floating panel at the top of the first screen shows: 0, or
// floatingGap.
int topFloatingGap(std::string_view appletsrc, std::string_view plasmashellrc);
// The same from the user's files in a Plasma 6 session (KDE_SESSION_VERSION); 0 elsewhere.
int topFloatingGapNow();

} // namespace kelvo::plasmaPanels
