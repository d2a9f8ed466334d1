#pragma once

// The system's resolver (nsswitch: /etc/hosts, mDNS, systemd-resolved, DNS), asked for each
// family apart so that a missing AAAA answer holds up no A answer.

#include "platform/LookupThreads.h"
#include "platform/Resolver.h"

namespace kelvo {

class SystemResolver final : public Resolver
{
public:
    void resolve(const std::string& host, std::uint16_t port, Callback callback) override;

private:
    // Calls back with the answer, except when only literals were asked for and the host is
    // none; returns getaddrinfo's status.
    static int lookUp(const std::string& host, std::uint16_t port, int family, int flags, const Callback& callback);

    LookupThreads m_ipv6Lookups;
    LookupThreads m_lookups;
    // Answered on this machine: never queued behind lookups that wait for a silent name server.
    LookupThreads m_localLookups;
};

} // namespace kelvo
