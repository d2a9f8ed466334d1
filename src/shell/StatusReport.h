#pragma once

// The program's state as the session bus tells it: one JSON object of the mode, the rounds,
// every endpoint's result and what the strip shows. Its fields keep their meaning; new ones may
// be added.

#include "base/Config.h"
#include "overlay/StripState.h"
#include "shell/DisplayModes.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace kelvo {

class StatusReport
{
public:
    using Clock = std::chrono::system_clock;

    // A refresh round has ended.
    void roundEnded(Clock::time_point when);
    std::int64_t rounds() const { return m_rounds; }

    QString json(DisplayModes::Mode mode, const StripState& strip, const Config& config) const;

private:
    std::int64_t m_rounds = 0;
    std::optional<Clock::time_point> m_lastRoundEnd;
};

} // namespace kelvo
