#pragma once

// The addresses still to try, in the order of RFC 8305, 4: the families take turns, the
// preferred one first, and each keeps the resolver's order. Addresses may join at any time.

#include "platform/Resolver.h"

#include <cstddef>
#include <vector>

namespace kelvo {

class CandidateAddresses
{
public:
    void prefer(int family) { m_first = family; }
    // Addresses already listed are left out.
    void add(const ResolvedAddress& address);

    bool has(int family) const { return !of(family).empty(); }
    bool empty() const { return m_ipv6.empty() && m_ipv4.empty(); }

    // The next address to try, or none; valid until the next add().
    const ResolvedAddress* next();

private:
    struct Family
    {
        std::vector<ResolvedAddress> addresses;
        std::size_t next = 0;
        bool empty() const { return next == addresses.size(); }
    };

    static int other(int family) { return family == AF_INET6 ? AF_INET : AF_INET6; }
    Family& of(int family) { return family == AF_INET6 ? m_ipv6 : m_ipv4; }
    const Family& of(int family) const { return family == AF_INET6 ? m_ipv6 : m_ipv4; }

    Family m_ipv6, m_ipv4;
    int m_first = AF_INET6;
    int m_last = AF_UNSPEC; // of the address handed out last
};

} // namespace kelvo
