#pragma once

// What the strip shows at one update, as texts and states: the lamps with their tips, the
// timestamp and its tip, the marquee's summary and the button's tip. The Qt strip draws it and
// the session bus publishes it, so both show the same thing.

#include "monitoring/Lights.h"
#include "monitoring/ServiceChecker.h"
#include "overlay/StatusSummary.h"

#include <array>
#include <chrono>
#include <string>

namespace kelvo {

inline constexpr const char* stripButtonTip = "Show Main Window";
// The strip's small menu below its summary.
inline constexpr const char* stripMenuRefreshTitle = "Refresh Now";
inline constexpr const char* stripMenuQuitTitle = "Quit KelvoStatus";

struct StripState
{
    struct Lamp
    {
        const char* id; // "svc", "k3s", "k3d"
        Light state = Light::red;
        std::string tip;
        std::string spoken; // what a screen reader says: the state in words
    };

    StatusSnapshot results; // the reading that every text below was made from
    std::array<Lamp, 3> lamps{Lamp{"svc", Light::red, {}, {}}, Lamp{"k3s", Light::red, {}, {}}, Lamp{"k3d", Light::red, {}, {}}};
    std::string stamp;      // as the label shows it, isolated left to right
    std::string plainStamp; // the same without the bidi controls
    std::string stampTip;
    std::string summary = std::string(noStatusSummary);
    std::string buttonTip = stripButtonTip;
};

// Composes the content from a checker's results; keeps the formatters between updates.
class StripTexts
{
public:
    StripTexts();
    StripState compose(const ServiceChecker& checker, std::chrono::system_clock::time_point now) const;

private:
    UpdateStamp m_stamp;
    UpdateTip m_tip;
};

} // namespace kelvo
