#pragma once

// The one-line summary of every endpoint that the strip's marquee scrolls, and the pieces of
// text that the application panel shares with the strip.

#include "base/Config.h"
#include "monitoring/ServiceChecker.h"
#include "monitoring/StatusDescriptions.h"
#include "platform/DateFormat.h"

#include <chrono>
#include <string>
#include <string_view>

namespace kelvo {

// The time of a view's last update: "2024-05-01 13:45:12 +02:00", "Z" for UTC.
inline constexpr const char* timestampPattern = "yyyy-MM-dd HH:mm:ss ZZZZZ";

// The timestamp as the strip and the panel show it: the pattern in the user's locale and zone,
// with the locale's digits, drawn in the pattern's order whatever the script around it.
class UpdateStamp
{
public:
    explicit UpdateStamp(const std::string& locale = dates::userTimeLocale());
    std::string text(std::chrono::system_clock::time_point when) const;

private:
    DateFormatter m_formatter;
};

// The stamp's tip: "Last updated: " and the medium date and time in the user's locale, the date
// and time isolated so that a right-to-left locale's date keeps its own order in the sentence.
class UpdateTip
{
public:
    explicit UpdateTip(const std::string& locale = dates::userTimeLocale());
    std::string text(std::chrono::system_clock::time_point when) const;

private:
    DateFormatter m_formatter;
};

// What a screen reader is given for a stamp: "Last updated: " and the stamp without its controls.
std::string spokenStamp(const std::string& stampText);

// What an unbound strip shows.
inline constexpr std::string_view noStatusSummary = "No status";

// "svc:443 ✓  •  k3s: quokka ✓, pi ✗  •  k3d localhost:6443 ✓"
std::string aggregateStatusSummary(const StatusSnapshot& snapshot, const Config& config);

} // namespace kelvo
