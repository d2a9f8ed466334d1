#include "windows/SplashCounter.h"

#include <cstdio>

namespace kelvo {

std::string splashCounterText(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now)
{
    // In whole nanoseconds, so that 0.3 s is three tenths and not 2.999… of them.
    const auto elapsed =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count());
    const auto seconds = elapsed / 1'000'000'000;
    const auto tenths = elapsed % 1'000'000'000 / 100'000'000;
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d", int(seconds), int(tenths));
    return text;
}

} // namespace kelvo
