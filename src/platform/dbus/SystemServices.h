#pragma once

// Services of the system bus that the program follows where they run.

namespace kelvo::dbus {

// Whether NetworkManager has its name on the system bus.
bool networkManagerRuns();

} // namespace kelvo::dbus
