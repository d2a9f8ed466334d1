/*
 * Turns the state told by the running program into output for a terminal, a script or waybar.
 * Received text goes through parse() first; the object it gives then goes to format(), which picks
 * one of three outputs, or to exitStatus(). The text report and the waybar line take their strings
 * through field(), so a missing member becomes an empty string instead of a failure. The waybar
 * tooltip is the text report itself, escaped as markup. Nothing is kept between calls.
 */
#include "shell/StatusFormat.h"

#include "base/Format.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <vector>

namespace kelvo {

namespace {

// A member that is absent or not a string reads as empty, because QJsonValue::toString() then
// gives a null QString.
std::string field(const QJsonObject& object, const char* key)
{
    return printable(object.value(QLatin1String(key)).toString().toStdString());
}

// The lights' names in the report, by their ids.
std::string lightName(const std::string& id)
{
    if (id == "svc")
        return "service";
    if (id == "k3d")
        return "local";
    return id;
}

// Which light an endpoint feeds: the two nodes make the k3s light.
std::string lightOf(const std::string& endpoint)
{
    if (endpoint == "quokka" || endpoint == "pi")
        return "k3s";
    return endpoint == "local" ? "k3d" : endpoint;
}

std::string padded(std::string text, std::size_t width)
{
    // Also keeps the unsigned subtraction from wrapping: a text longer than the width comes back
    // whole.
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// The compact form has no line breaks, so a reader that takes one line per update gets the whole
// object.
std::string compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Waybar reads its text and tooltip as Pango markup.
std::string markupEscaped(const std::string& text)
{
    std::string escaped;
    // A single pass over the source, so the ampersand of an inserted entity is not escaped again.
    // Going byte by byte suits UTF-8, whose multi-byte sequences contain no ASCII values.
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::optional<QJsonObject> StatusFormat::parse(const std::string& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    // An array at the top level parses without error, hence the second test.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::string StatusFormat::format(Kind kind, const QJsonObject& state)
{
    switch (kind) {
    case Kind::json:
        return compactJson(state) + "\n";
    case Kind::waybar:
        return waybar(state);
    case Kind::text:
        break;
    }
    return text(state);
}

int StatusFormat::exitStatus(const QJsonObject& state)
{
    const std::string overall = field(state, "overall");
    // A missing or unknown colour ends at 2, the same as red.
    return overall == "green" ? 0 : overall == "yellow" ? 1 : 2;
}

std::string StatusFormat::text(const QJsonObject& state)
{
    // An absent round reads as 0 and so counts as no round yet.
    const double round = state.value(QLatin1String("round")).toDouble();
    std::string report = "KelvoStatus: " + field(state, "overall");
    if (round < 1)
        report += " (no round yet)";
    else
        report += ", " + field(state, "stamp") + " (round " + std::to_string(static_cast<long long>(round)) + ")";
    report += "\n";

    struct Row
    {
        std::string light, colour, endpoint, result;
    };
    std::vector<Row> rows;
    const QJsonArray lights = state.value(QLatin1String("lights")).toArray();
    const QJsonArray endpoints = state.value(QLatin1String("endpoints")).toArray();
    // Joins the two arrays: the rows follow the order of the lights, and each light collects the
    // endpoints that lightOf() maps to it. With "quokka" and "pi" both under "k3s", the first row
    // carries name and colour and the second leaves them blank. A light without endpoints gets no
    // row, and an endpoint whose light is not listed is left out.
    for (const QJsonValue& lightValue : lights) {
        const QJsonObject light = lightValue.toObject();
        const std::string id = field(light, "id");
        bool first = true;
        for (const QJsonValue& endpointValue : endpoints) {
            const QJsonObject endpoint = endpointValue.toObject();
            if (lightOf(field(endpoint, "id")) != id)
                continue;
            Row row;
            if (first)
                row.light = lightName(id), row.colour = field(light, "state");
            first = false;
            row.endpoint = hostPort(field(endpoint, "host"),
                                    static_cast<long long>(endpoint.value(QLatin1String("port")).toDouble()));
            // Tested before "reachable", which would otherwise show endpoints as unreachable
            // before any round has ended.
            if (round < 1)
                row.result = "not probed yet";
            else if (endpoint.value(QLatin1String("reachable")).toBool())
                row.result =
                    std::to_string(static_cast<long long>(endpoint.value(QLatin1String("latencyMs")).toDouble())) +
                    " ms";
            else
                row.result =
                    "unreachable" + (endpoint.value(QLatin1String("error")).isString() ? ": " + field(endpoint, "error")
                                                                                       : std::string());
            rows.push_back(std::move(row));
        }
    }
    // The widths are known only once all rows exist, so the report is written in a second pass.
    std::size_t lightWidth = 0, colourWidth = 0, endpointWidth = 0;
    for (const Row& row : rows) {
        lightWidth = std::max(lightWidth, row.light.size());
        colourWidth = std::max(colourWidth, row.colour.size());
        endpointWidth = std::max(endpointWidth, row.endpoint.size());
    }
    for (const Row& row : rows)
        report += "  " + padded(row.light, lightWidth) + "  " + padded(row.colour, colourWidth) + "  " +
                  padded(row.endpoint, endpointWidth) + "  " + row.result + "\n";
    return report;
}

std::string StatusFormat::waybar(const QJsonObject& state)
{
    const std::string overall = field(state, "overall");
    // "K" alone while all is well, else the lights that are not green.
    std::string text = "K";
    for (const QJsonValue& lightValue : state.value(QLatin1String("lights")).toArray()) {
        const QJsonObject light = lightValue.toObject();
        // With svc green, k3s red and k3d yellow the text becomes "K k3s k3d". A light without a
        // state is listed too.
        if (field(light, "state") != "green")
            text += " " + field(light, "id");
    }
    // Qualified because the local string named text hides the member function.
    std::string tooltip = StatusFormat::text(state);
    if (!tooltip.empty() && tooltip.back() == '\n')
        tooltip.pop_back();
    const QJsonObject line{
        {QStringLiteral("text"), QString::fromStdString(markupEscaped(text))},
        {QStringLiteral("tooltip"), QString::fromStdString(markupEscaped(tooltip))},
        {QStringLiteral("class"), QString::fromStdString(overall)},
        {QStringLiteral("alt"), QString::fromStdString(overall)},
    };
    return compactJson(line) + "\n";
}

std::string StatusFormat::waybarStopped()
{
    // These fixed texts hold no markup characters, so they need no escaping.
    const QJsonObject line{
        {QStringLiteral("text"), QStringLiteral("K")},
        {QStringLiteral("tooltip"), QStringLiteral("KelvoStatus is not running")},
        {QStringLiteral("class"), QStringLiteral("stopped")},
        {QStringLiteral("alt"), QStringLiteral("stopped")},
    };
    return compactJson(line) + "\n";
}

} // namespace kelvo
