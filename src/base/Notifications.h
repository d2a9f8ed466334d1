#pragma once

#include <string_view>

namespace kelvo {

// Posted by the strip's button, observed by the application, which toggles the display mode.
inline constexpr std::string_view toggleModeNotification = "KelvoStatus.toggleMode";

} // namespace kelvo
