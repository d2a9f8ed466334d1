#pragma once

// What --status and --watch print from the running program's state (the JSON of its status
// interface): a text report, the JSON again on one line, or a waybar custom-module line. Every
// text that came over the bus is made printable first: a terminal gets no control codes.

#include <QJsonObject>

#include <optional>
#include <string>

namespace kelvo {

class StatusFormat
{
public:
    enum class Kind { text, json, waybar };

    // Nothing when the text is not one JSON object.
    static std::optional<QJsonObject> parse(const std::string& json);
    // The output for one state, ending in a line feed.
    static std::string format(Kind kind, const QJsonObject& state);
    // The waybar line while no program runs.
    static std::string waybarStopped();
    // By the worst light: 0 green, 1 yellow, 2 red (also for a state without one).
    static int exitStatus(const QJsonObject& state);
    static constexpr int notRunning = 3;

private:
    static std::string text(const QJsonObject& state);
    static std::string waybar(const QJsonObject& state);
};

} // namespace kelvo
