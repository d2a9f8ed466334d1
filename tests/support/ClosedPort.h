#pragma once

// A loopback port that refuses connections: bound (so no one else takes it) but not listening.
//
//   kelvo::test::ClosedPort closed;   // connect to 127.0.0.1:closed.port() → ECONNREFUSED

#include <cstdint>
#include <string>

namespace kelvo::test {

class ClosedPort
{
public:
    explicit ClosedPort(const std::string& address = "127.0.0.1");
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    std::uint16_t port() const { return m_port; }

private:
    std::uint16_t m_port = 0;
    int m_fd = -1;
};

} // namespace kelvo::test
