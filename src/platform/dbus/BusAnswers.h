#pragma once

// Whether the session bus answers at all: a bus that accepts connections but never speaks (a
// stopped daemon) would hold up Qt's connect without end. The bus's own greeting (its
// authentication) is asked for on a socket of our own, with a deadline.

#include <chrono>
#include <string_view>

namespace kelvo::dbus {

enum class BusAnswer { answered, silent, unknown };

// unknown: no address, or none that this check can reach (left to Qt's connect).
BusAnswer busAnswers(std::string_view address, std::chrono::milliseconds deadline);

} // namespace kelvo::dbus
