#pragma once

// Plain sockets on a loopback address for the listeners below.

#include <cstdint>
#include <string>

namespace kelvo::test {

// A TCP socket bound to address ("127.0.0.1" or "::1") on a free port; aborts the test
// program with a message when the system refuses.
int bindLoopback(const std::string& address, std::uint16_t& port);

} // namespace kelvo::test
