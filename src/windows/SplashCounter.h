#pragma once

#include <chrono>
#include <string>

namespace kelvo {

// Whole seconds and tenths since start, both truncated: 3.99 s reads "3.9".
std::string splashCounterText(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now);

} // namespace kelvo
