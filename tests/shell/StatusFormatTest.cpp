/*
 * Checks how a published JSON state becomes terminal text, one line of JSON, a Waybar line and an
 * exit status. Most tests copy yellowState, replace one field in the text, parse it through
 * state() and look at what StatusFormat makes of it. The replacements rely on the exact spelling
 * and spacing of yellowState, so a change to its layout must be carried into the search strings
 * and their lengths.
 */
#include "shell/StatusFormat.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A state as the running program publishes it: k3s yellow (pi refuses), the rest green.
const std::string yellowState = R"json({
  "mode": "statusBar", "overall": "yellow", "round": 12, "updated": "2026-12-21T09:00:00Z",
  "lights": [
    {"id": "svc", "state": "green", "tip": "svc.home.arpa:443  —  reachable (12 ms)"},
    {"id": "k3s", "state": "yellow", "tip": "k3s aggregate"},
    {"id": "k3d", "state": "green", "tip": "k3d localhost:6443"}
  ],
  "endpoints": [
    {"id": "svc", "host": "svc.home.arpa", "port": 443, "reachable": true, "latencyMs": 12, "error": null},
    {"id": "quokka", "host": "quokka.home.arpa", "port": 6443, "reachable": true, "latencyMs": 8, "error": null},
    {"id": "pi", "host": "pi.home.arpa", "port": 6443, "reachable": false, "latencyMs": -1,
     "error": "POSIX 111: ECONNREFUSED"},
    {"id": "local", "host": "localhost", "port": 6443, "reachable": true, "latencyMs": 0, "error": null}
  ],
  "stamp": "2026-12-21 09:00:00 +00:00", "stampTip": "", "summary": "", "buttonTip": ""
})json";

QJsonObject state(const std::string& json)
{
    const auto parsed = StatusFormat::parse(json);
    EXPECT_TRUE(parsed.has_value());
    // EXPECT_TRUE does not stop the test, so a failed parse yields an empty object here instead of
    // reading an empty optional.
    return parsed.value_or(QJsonObject());
}

TEST(StatusFormatTest, TextReportsLightsAndEachEndpoint)
{
    // The address column is as wide as its longest entry plus two spaces: quokka.home.arpa:6443
    // has 21 characters, so the results start 23 after the column does. The second k3s endpoint
    // leaves the name and the state blank.
    EXPECT_EQ(StatusFormat::format(StatusFormat::Kind::text, state(yellowState)),
              "KelvoStatus: yellow, 2026-12-21 09:00:00 +00:00 (round 12)\n"
              "  service  green   svc.home.arpa:443      12 ms\n"
              "  k3s      yellow  quokka.home.arpa:6443  8 ms\n"
              "                   pi.home.arpa:6443      unreachable: POSIX 111: ECONNREFUSED\n"
              "  local    green   localhost:6443         0 ms\n");
}

TEST(StatusFormatTest, BeforeTheFirstRoundNothingIsProbedYet)
{
    std::string first = yellowState;
    // The 11 is the length of the quoted key, colon, space and 12. With round 0 the stamp is left
    // out, and svc counts as not probed although its reachable field is true.
    first.replace(first.find("\"round\": 12"), 11, "\"round\": 0");
    const std::string text = StatusFormat::format(StatusFormat::Kind::text, state(first));
    EXPECT_EQ(text.substr(0, text.find('\n')), "KelvoStatus: yellow (no round yet)");
    EXPECT_NE(text.find("svc.home.arpa:443      not probed yet"), std::string::npos) << text;
}

TEST(StatusFormatTest, AnIPv6HostIsBracketedBeforeItsPort)
{
    std::string s = yellowState;
    // The quotes belong to the search: the k3d tip also contains localhost, but without quotes
    // around it, so the host field is what gets replaced.
    s.replace(s.find("\"localhost\""), 11, "\"::1\"");
    const std::string text = StatusFormat::format(StatusFormat::Kind::text, state(s));
    EXPECT_NE(text.find("  local    green   [::1]:6443             0 ms\n"), std::string::npos) << text;
}

TEST(StatusFormatTest, JsonAndWaybarAreOneLineEach)
{
    const QJsonObject s = state(yellowState);
    const std::string json = StatusFormat::format(StatusFormat::Kind::json, s);
    // The first newline being the last character proves both that there is just one and that the
    // line is ended.
    EXPECT_EQ(json.find('\n'), json.size() - 1);
    EXPECT_EQ(StatusFormat::parse(json), s);

    const std::string bar = StatusFormat::format(StatusFormat::Kind::waybar, s);
    EXPECT_EQ(bar.find('\n'), bar.size() - 1);
    const QJsonObject line = state(bar);
    // k3s is the one light in this state that is not green, and the bar's text names it.
    EXPECT_EQ(line.value("text").toString(), "K k3s");
    EXPECT_EQ(line.value("class").toString(), "yellow");
    EXPECT_EQ(line.value("alt").toString(), "yellow");
    EXPECT_TRUE(line.value("tooltip").toString().startsWith("KelvoStatus: yellow, 2026-12-21"));
    EXPECT_EQ(state(StatusFormat::waybarStopped()).value("class").toString(), "stopped");
}

TEST(StatusFormatTest, ExitStatusIsTheWorstLight)
{
    // An unknown colour such as purple gives 2, the same as red. Only the overall field changes
    // while the lights stay as they are, so the status is seen to come from that field.
    for (const auto& [overall, expected] : {std::pair{"green", 0}, {"yellow", 1}, {"red", 2}, {"purple", 2}}) {
        std::string s = yellowState;
        s.replace(s.find("\"overall\": \"yellow\""), 19, std::string("\"overall\": \"") + overall + "\"");
        EXPECT_EQ(StatusFormat::exitStatus(state(s)), expected) << overall;
    }
}

TEST(StatusFormatTest, TextFromTheBusCannotReachTheTerminalOrTheBarAsCodes)
{
    std::string s = yellowState;
    s.replace(s.find("\"pi.home.arpa\""), 14, R"("pi\u001b]0;owned\u0007<b>&")");
    const std::string text = StatusFormat::format(StatusFormat::Kind::text, state(s));
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_NE(text.find("pi\\x1B]0;owned\\x07<b>&:6443"), std::string::npos) << text;
    const QJsonObject bar = state(StatusFormat::format(StatusFormat::Kind::waybar, state(s)));
    EXPECT_TRUE(bar.value("tooltip").toString().contains("pi\\x1B]0;owned\\x07&lt;b&gt;&amp;:6443"));
}

TEST(StatusFormatTest, WhatIsNotOneObjectIsNotAState)
{
    // Valid JSON of another type, a cut-off object, empty input and two objects in a row are all
    // refused.
    for (const char* text : {"", "[]", "{", "\"green\"", "{} {}"})
        EXPECT_FALSE(StatusFormat::parse(text).has_value()) << text;
}

} // namespace
} // namespace kelvo
