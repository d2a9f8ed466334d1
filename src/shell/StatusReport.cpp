/*
 * Builds the JSON text that describes the program's state, and counts the refresh rounds that go
 * into it. roundEnded() is the only place that changes the stored count and time; json() combines
 * them with the mode, strip and configuration passed in, and changes nothing. StatusFormat reads
 * several of these fields back by name, so ids, colour words and null values have to agree on both
 * sides.
 */
#include "shell/StatusReport.h"

#include "base/Format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <string>

namespace kelvo {

namespace {

// StatusFormat compares these exact words, for its exit status and to choose the lights named in
// the waybar text.
QString lightName(Light light)
{
    switch (light) {
    case Light::green:
        return QStringLiteral("green");
    case Light::yellow:
        return QStringLiteral("yellow");
    case Light::red:
        break;
    }
    return QStringLiteral("red");
}

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Each key is present whatever the result: an unreachable endpoint has a latency of -1, and a
// result without an error has null there, which StatusFormat tells from a message by its
// isString() test.
QJsonObject endpoint(const char* id, const std::string& host, std::int64_t port, const EndpointResult& result)
{
    return QJsonObject{
        {QStringLiteral("id"), QString::fromLatin1(id)},
        {QStringLiteral("host"), text(host)},
        {QStringLiteral("port"), static_cast<qint64>(port)},
        {QStringLiteral("reachable"), result.reachable},
        {QStringLiteral("latencyMs"), result.reachable ? static_cast<qint64>(result.latency) : qint64(-1)},
        {QStringLiteral("error"), result.error ? QJsonValue(text(*result.error)) : QJsonValue(QJsonValue::Null)},
    };
}

QJsonObject menuItem(const char* label, const char* method)
{
    return QJsonObject{{QStringLiteral("label"), QString::fromUtf8(label)},
                       {QStringLiteral("method"), QString::fromLatin1(method)}};
}

} // namespace

// Count and time change together, so "updated" is null exactly while "round" is 0.
void StatusReport::roundEnded(Clock::time_point when)
{
    ++m_rounds;
    m_lastRoundEnd = when;
}

QString StatusReport::json(DisplayModes::Mode mode, const StripState& strip, const Config& config) const
{
    QJsonArray lights;
    Light overall = Light::green;
    for (const StripState::Lamp& lamp : strip.lamps) {
        lights.append(QJsonObject{{QStringLiteral("id"), QString::fromLatin1(lamp.id)},
                                  {QStringLiteral("state"), lightName(lamp.state)},
                                  {QStringLiteral("tip"), text(lamp.tip)},
                                  {QStringLiteral("spoken"), text(lamp.spoken)}});
        // Keeps the worst light, which relies on Light ordering its values green, yellow, red:
        // lamps of green, red and yellow give red. A strip without lamps stays green.
        overall = std::max(overall, lamp.state);
    }

    const StatusSnapshot& results = strip.results;
    // StatusFormat assigns endpoints to lights by these ids: "quokka" and "pi" go to k3s, "local"
    // to k3d. A changed id would drop its row from the text report.
    const QJsonArray endpoints{
        endpoint("svc", config.svcHost(), config.svcPort(), results.svc),
        endpoint("quokka", config.quokkaHost(), config.quokkaPort(), results.raspberry),
        endpoint("pi", config.piHost(), config.piPort(), results.pi),
        endpoint("local", config.localHost(), config.localPort(), results.local),
    };

    const QJsonObject object{
        {QStringLiteral("mode"), mode == DisplayModes::Mode::statusBar ? QStringLiteral("statusBar")
                                                                        : QStringLiteral("appWindow")},
        {QStringLiteral("overall"), lightName(overall)},
        {QStringLiteral("round"), static_cast<qint64>(m_rounds)},
        {QStringLiteral("updated"), m_lastRoundEnd ? QJsonValue(text(iso8601Utc(Clock::to_time_t(*m_lastRoundEnd))))
                                                   : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("lights"), lights},
        {QStringLiteral("endpoints"), endpoints},
        {QStringLiteral("stamp"), text(strip.plainStamp)},
        {QStringLiteral("stampTip"), text(strip.stampTip)},
        {QStringLiteral("stampSpoken"), text(spokenStamp(strip.stamp))},
        {QStringLiteral("summary"), text(strip.summary)},
        {QStringLiteral("buttonTip"), text(strip.buttonTip)},
        // The button's small menu below the summary: each item's label and the method of the
        // Status interface that it calls.
        {QStringLiteral("menu"), QJsonArray{menuItem(stripMenuRefreshTitle, "RefreshNow"),
                                            menuItem(stripMenuQuitTitle, "Quit")}},
    };
    // toJson() returns UTF-8 bytes, so they are decoded as such.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace kelvo
