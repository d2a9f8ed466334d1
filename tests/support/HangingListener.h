#pragma once

// A loopback listener whose handshake never completes: backlog 0, never accepting, and its
// one queue slot already taken by a connection of its own. Connects to it stay pending
// until the caller gives up: the timeout path without any outside traffic.
//
//   kelvo::test::HangingListener hanging;   // 127.0.0.1:hanging.port() never becomes ready

#include <cstdint>
#include <string>

namespace kelvo::test {

class HangingListener
{
public:
    explicit HangingListener(const std::string& address = "127.0.0.1");
    ~HangingListener();
    HangingListener(const HangingListener&) = delete;
    HangingListener& operator=(const HangingListener&) = delete;

    std::uint16_t port() const { return m_port; }

private:
    std::uint16_t m_port = 0;
    int m_fd = -1;
    int m_filler = -1;
};

} // namespace kelvo::test
