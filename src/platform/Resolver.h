#pragma once

// Name resolution seam for TCP connections: host names to addresses, off the caller's thread.

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

// One resolved address, ready for connect(2).
struct ResolvedAddress
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family() const { return storage.ss_family; }
};

// resolve() must not block the caller; the callback may run on any thread.
class Resolver
{
public:
    // One lookup's answer: family is AF_INET6 or AF_INET when it holds that family's addresses
    // alone, AF_UNSPEC when it holds every address of the name.
    using Callback = std::function<void(int family, std::vector<ResolvedAddress> addresses, int eaiError)>;
    virtual ~Resolver() = default;
    // Calls back once with AF_UNSPEC, or once for each of AF_INET6 and AF_INET in the order
    // the answers come in. Once the requester has gone, no lookup is started for it and it
    // is not called back.
    virtual void resolve(const std::string& host, std::uint16_t port, std::weak_ptr<const void> requester,
                         Callback callback) = 0;
    // getaddrinfo on resolver threads, one lookup per family.
    static std::shared_ptr<Resolver> system();
};

} // namespace kelvo
