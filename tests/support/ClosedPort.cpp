/*
 * Holds the bound descriptor from constructor to destructor, which keeps the port taken that long.
 */
#include "support/ClosedPort.h"

#include "support/LoopbackSocket.h"

#include <unistd.h>

namespace kelvo::test {

// m_port is declared before m_fd; the other way round its default of 0 would overwrite the port
// written here.
ClosedPort::ClosedPort(const std::string& address) : m_fd(bindLoopback(address, m_port)) {}

ClosedPort::~ClosedPort()
{
    ::close(m_fd);
}

} // namespace kelvo::test
