#pragma once

#include <QIcon>

namespace kelvo {

// The program's icon for its windows: the PNG pictures of it in the resources folder, one per
// size. Empty where none is found.
QIcon programIcon();

} // namespace kelvo
