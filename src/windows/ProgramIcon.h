#pragma once

#include <QIcon>

namespace kelvo {

// The program's icon for its windows: "kelvostatus" from the icon theme (the installed
// hicolor icon), else the SVG in the resources folder. Empty where neither is found or no
// SVG support is installed.
QIcon programIcon();

} // namespace kelvo
