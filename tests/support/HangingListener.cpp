/*
 * Binds and listens with no backlog, then connects to itself so that the queue is full before a
 * test uses the port.
 */
#include "support/HangingListener.h"

#include "support/LoopbackSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kelvo::test {

HangingListener::HangingListener(const std::string& address) : m_fd(bindLoopback(address, m_port))
{
    ::listen(m_fd, 0);
    sockaddr_storage self{};
    socklen_t length = sizeof self;
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&self), &length);
    // The first connect fills the accept queue; later ones hang.
    m_filler = ::socket(self.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // This blocking connect returns although nothing accepts, as the kernel completes the
    // handshake for a queued connection. It must stay open, since it holds the slot.
    if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr*>(&self), length) != 0) {
        std::perror("hanging listener: filler connect");
        std::abort();
    }
}

HangingListener::~HangingListener()
{
    ::close(m_filler);
    ::close(m_fd);
}

} // namespace kelvo::test
