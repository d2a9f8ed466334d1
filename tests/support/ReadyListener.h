#pragma once

// A loopback listener that accepts every connection (and closes it at once) on its own
// thread: connects to it become ready.
//
//   kelvo::test::ReadyListener listener;          // 127.0.0.1, free port
//   kelvo::test::ReadyListener v6("::1");
//   connect to listener.port() ...; listener.acceptedCount()

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace kelvo::test {

class ReadyListener
{
public:
    explicit ReadyListener(const std::string& address = "127.0.0.1");
    ~ReadyListener();
    ReadyListener(const ReadyListener&) = delete;
    ReadyListener& operator=(const ReadyListener&) = delete;

    std::uint16_t port() const { return m_port; }
    int acceptedCount() const { return m_accepted.load(); }

private:
    void acceptLoop();

    std::uint16_t m_port = 0;
    int m_fd = -1;
    int m_stopFd = -1;
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

} // namespace kelvo::test
