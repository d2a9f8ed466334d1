/*
 * Makes the bound TCP socket that the loopback helpers build on; any failure ends the process with
 * a message, so callers need no error path.
 */
#include "support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelvo::test {

namespace {

// Reads errno, so it has to be called straight after the call that failed.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "loopback socket: %s: %s\n", what, std::strerror(errno));
    std::abort();
}

} // namespace

// Returns a descriptor the caller has to close, bound but not listening, and writes its port in
// host byte order.
int bindLoopback(const std::string& address, std::uint16_t& port)
{
    // Zeroed, so the port asked for is 0 and the kernel picks a free one in bind.
    sockaddr_storage storage{};
    socklen_t length = 0;
    const bool v6 = address.find(':') != std::string::npos;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        if (inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr) != 1)
            fail("bad address");
        length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&storage);
        in4->sin_family = AF_INET;
        if (inet_pton(AF_INET, address.c_str(), &in4->sin_addr) != 1)
            fail("bad address");
        length = sizeof(sockaddr_in);
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        fail("socket");
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0)
        fail("bind");
    // Overwrites storage with the bound address, the only place where the chosen port can be read.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        fail("getsockname");
    port = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                    : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    return fd;
}

} // namespace kelvo::test
