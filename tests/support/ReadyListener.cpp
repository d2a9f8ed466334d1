/*
 * Accepts and at once closes loopback connections on a background thread, until the destructor
 * wakes its poll through an eventfd.
 */
#include "support/ReadyListener.h"

#include "support/LoopbackSocket.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace kelvo::test {

// m_port is declared before m_fd, so its zero initializer runs first and cannot overwrite the port
// that bindLoopback stores.
ReadyListener::ReadyListener(const std::string& address)
    : m_fd(bindLoopback(address, m_port)), m_stopFd(::eventfd(0, EFD_CLOEXEC))
{
    ::listen(m_fd, SOMAXCONN);
    m_thread = std::thread([this] { acceptLoop(); });
}

ReadyListener::~ReadyListener()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_stopFd, &one, sizeof one);
    // Join before closing: the thread polls both descriptors until it ends.
    m_thread.join();
    ::close(m_stopFd);
    ::close(m_fd);
}

void ReadyListener::acceptLoop()
{
    pollfd fds[] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
    while (::poll(fds, 2, -1) >= 0 && !(fds[1].revents & POLLIN)) {
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client >= 0) {
            ::close(client);
            ++m_accepted;
        }
    }
}

} // namespace kelvo::test
