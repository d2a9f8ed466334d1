#include "platform/SystemResolver.h"

#include "platform/HostsFile.h"

#include <netdb.h>

#include <algorithm>
#include <cstring>

namespace kelvo {

// Process-wide and never destroyed: lookups still running at exit touch nothing that is being
// torn down.
std::shared_ptr<Resolver> Resolver::system()
{
    static const std::shared_ptr<Resolver> resolver(new SystemResolver, [](Resolver*) {});
    return resolver;
}

void SystemResolver::resolve(const std::string& host, std::uint16_t port, Callback callback)
{
    // A NUL byte would cut the name short on its way into getaddrinfo, and control
    // characters make no host name: refused here, without any lookup.
    if (host.empty() || std::any_of(host.begin(), host.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        })) {
        callback(AF_UNSPEC, {}, EAI_NONAME);
        return;
    }
    // An address literal needs no lookup: getaddrinfo only parses it, without any I/O.
    if (lookUp(host, port, AF_UNSPEC, AI_NUMERICHOST, callback) != EAI_NONAME)
        return;
    // Names answered on this machine take one lookup of both families, on threads that
    // never wait for a name server; the file is read there too, off the caller's thread.
    m_localLookups.run([this, host, port, callback = std::move(callback)] {
        const std::string name = hosts::relativeName(host);
        if (hosts::isLocalhost(name) || hosts::lists(name)) {
            lookUp(name, port, AF_UNSPEC, 0, callback);
            return;
        }
        // AAAA lookups have threads of their own: a name server that never answers them
        // holds up no A lookup behind them.
        m_ipv6Lookups.run([host, port, callback] { lookUp(host, port, AF_INET6, 0, callback); });
        m_lookups.run([host, port, callback] { lookUp(host, port, AF_INET, 0, callback); });
    });
}

int SystemResolver::lookUp(const std::string& host, std::uint16_t port, int family, int flags,
                           const Callback& callback)
{
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* list = nullptr;
    // No service: the port goes straight into each address.
    const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    std::vector<ResolvedAddress> addresses;
    if (status == 0) {
        for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
            if (entry->ai_addrlen > sizeof(sockaddr_storage))
                continue;
            ResolvedAddress address;
            std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
            address.length = entry->ai_addrlen;
            if (entry->ai_family == AF_INET6)
                reinterpret_cast<sockaddr_in6&>(address.storage).sin6_port = htons(port);
            else if (entry->ai_family == AF_INET)
                reinterpret_cast<sockaddr_in&>(address.storage).sin_port = htons(port);
            else
                continue;
            addresses.push_back(address);
        }
        ::freeaddrinfo(list);
    } else if (status == EAI_NONAME && (flags & AI_NUMERICHOST)) {
        return status;
    }
    callback(family, std::move(addresses), status);
    return status;
}

} // namespace kelvo
