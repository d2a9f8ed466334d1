#include "platform/CandidateAddresses.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

void CandidateAddresses::add(const ResolvedAddress& address)
{
    if (address.family() != AF_INET6 && address.family() != AF_INET)
        return;
    // An address listed twice (two answers naming it, or a late answer repeating an early one)
    // is tried once.
    auto& addresses = of(address.family()).addresses;
    const bool known = std::any_of(addresses.begin(), addresses.end(), [&](const ResolvedAddress& listed) {
        return listed.length == address.length && std::memcmp(&listed.storage, &address.storage, address.length) == 0;
    });
    if (!known)
        addresses.push_back(address);
}

const ResolvedAddress* CandidateAddresses::next()
{
    int family = m_last == AF_UNSPEC ? m_first : other(m_last);
    if (!has(family))
        family = other(family);
    Family& candidates = of(family);
    if (candidates.empty())
        return nullptr;
    m_last = family;
    return &candidates.addresses[candidates.next++];
}

} // namespace kelvo
