#pragma once

// The system's resolver (nsswitch: /etc/hosts, mDNS, systemd-resolved, DNS), asked for each
// family apart so that a missing AAAA answer holds up no A answer.

#include "platform/LookupThreads.h"
#include "platform/Resolver.h"

namespace kelvo {

class SystemResolver final : public Resolver
{
public:
    // Lookups in flight at once, beyond which a lookup fails at once with EAI_AGAIN: names
    // answered on this machine, and names asked of name servers (one per name and family).
    static constexpr std::size_t localCapacity = 8;
    static constexpr std::size_t capacity = 16;

    void resolve(const std::string& host, std::uint16_t port, std::weak_ptr<const void> requester,
                 Callback callback) override;

private:
    void resolveFamily(const std::string& host, std::uint16_t port, int family,
                       const std::weak_ptr<const void>& requester, const Callback& callback);
    static LookupAnswer lookUp(const std::string& host, int family, int flags);
    static void deliver(const LookupAnswer& answer, std::uint16_t port, int family, const Callback& callback);

    LookupThreads m_lookups{capacity};
    // Answered on this machine: never queued behind lookups that wait for a silent name server.
    LookupThreads m_localLookups{localCapacity};
};

} // namespace kelvo
