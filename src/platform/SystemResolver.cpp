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

void SystemResolver::resolve(const std::string& host, std::uint16_t port, std::weak_ptr<const void> requester,
                             Callback callback)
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
    if (const LookupAnswer literal = lookUp(host, AF_UNSPEC, AI_NUMERICHOST); literal.status != EAI_NONAME) {
        deliver(literal, port, AF_UNSPEC, callback);
        return;
    }
    // Names answered on this machine take one lookup of both families, on threads that
    // never wait for a name server; the file is read there too, off the caller's thread.
    const std::string name = hosts::relativeName(host);
    const bool queued = m_localLookups.run(
        name, requester,
        [name] {
            if (hosts::isLocalhost(name) || hosts::lists(name))
                return lookUp(name, AF_UNSPEC, 0);
            return LookupAnswer{0, {}, false};
        },
        [this, host, port, requester, callback](const LookupAnswer& answer) {
            if (answer.lookedUp) {
                deliver(answer, port, AF_UNSPEC, callback);
                return;
            }
            resolveFamily(host, port, AF_INET6, requester, callback);
            resolveFamily(host, port, AF_INET, requester, callback);
        });
    if (!queued)
        callback(AF_UNSPEC, {}, EAI_AGAIN);
}

// One lookup per name and family in flight, whoever asks: a name server that never answers
// holds one thread per name, and lookups of other names never wait behind it.
void SystemResolver::resolveFamily(const std::string& host, std::uint16_t port, int family,
                                   const std::weak_ptr<const void>& requester, const Callback& callback)
{
    const std::string key = (family == AF_INET6 ? "6 " : "4 ") + host;
    const bool queued = m_lookups.run(
        key, requester, [host, family] { return lookUp(host, family, 0); },
        [port, family, callback](const LookupAnswer& answer) { deliver(answer, port, family, callback); });
    if (!queued)
        callback(family, {}, EAI_AGAIN);
}

LookupAnswer SystemResolver::lookUp(const std::string& host, int family, int flags)
{
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* list = nullptr;
    // No service: the port goes into each address as it is delivered.
    LookupAnswer answer;
    answer.status = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (answer.status != 0)
        return answer;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_addrlen > sizeof(sockaddr_storage) ||
            (entry->ai_family != AF_INET6 && entry->ai_family != AF_INET))
            continue;
        ResolvedAddress address;
        std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
        address.length = entry->ai_addrlen;
        answer.addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    return answer;
}

void SystemResolver::deliver(const LookupAnswer& answer, std::uint16_t port, int family, const Callback& callback)
{
    std::vector<ResolvedAddress> addresses = answer.addresses;
    for (ResolvedAddress& address : addresses) {
        if (address.family() == AF_INET6)
            reinterpret_cast<sockaddr_in6&>(address.storage).sin6_port = htons(port);
        else
            reinterpret_cast<sockaddr_in&>(address.storage).sin_port = htons(port);
    }
    callback(family, std::move(addresses), answer.status);
}

} // namespace kelvo
