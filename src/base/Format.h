#pragma once

#include <string>

namespace kelvo {

// The shortest decimal that reads back as the same double, always with a fractional part:
// 2.0, 30.0, 0.25, 847.0.
std::string shortestDecimal(double value);

} // namespace kelvo
