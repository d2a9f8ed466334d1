#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace kelvo {

// The shortest decimal that reads back as the same double, always with a fractional part:
// 2.0, 30.0, 0.25, 847.0.
std::string shortestDecimal(double value);

// The text with every ASCII control character (C0 and DEL) written as an escape, "\n", "\r",
// "\t" or "\xNN", and everything else unchanged. For outside values, such as a configured
// host, put into a log line: they can neither break the line nor reach the terminal as codes.
std::string printable(std::string_view text);

// A host and port as one text, "host:port", with an IPv6 address in brackets ("[::1]:7000"), as
// in URLs: a bare "::1:7000" would read as one address.
std::string hostPort(std::string_view host, long long port);

// UTF-8 text of digits and separators, such as a timestamp, as one isolated left-to-right run
// (LRI ... PDI) that keeps its logical order in any paragraph: each separator is followed by a
// left-to-right mark, or runs of Arabic-Indic digits would pull the separators between them
// into right-to-left order even inside the isolate. The digits themselves are left as they are.
std::string leftToRightIsolate(std::string_view text);

// Text of either direction set inside a sentence as one isolate (FSI ... PDI) that takes its
// direction from its own first strong character: a Hebrew date keeps its order in an English line.
std::string firstStrongIsolate(std::string_view text);

// The text without the invisible bidi controls (embeddings, overrides, isolates and the
// directional marks), as a screen reader should be given it.
std::string withoutBidiControls(std::string_view text);

// ISO 8601 in UTC to the second: "2026-12-21T17:34:29Z".
std::string iso8601Utc(std::time_t when);

} // namespace kelvo
