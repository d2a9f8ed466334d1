#pragma once

// A TCP connection attempt to a host name and port whose state changes arrive on a serial
// queue, one at a time and in order. Names are resolved off the queue, the two address
// families apart; the addresses are raced per Happy Eyeballs v2 (RFC 8305) as they come in.

#include "platform/Dispatch.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

struct NetworkError
{
    enum class Kind { posix, dns, tls, wifiAware, other };
    Kind kind = Kind::other;
    int code = 0; // errno for posix, getaddrinfo's EAI code for dns
};

// One resolved address, ready for connect(2).
struct ResolvedAddress
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family() const { return storage.ss_family; }
};

// Name resolution seam. resolve() must not block the caller; the callback may run on any thread.
class Resolver
{
public:
    // One lookup's answer: family is AF_INET6 or AF_INET when it holds that family's addresses
    // alone, AF_UNSPEC when it holds every address of the name.
    using Callback = std::function<void(int family, std::vector<ResolvedAddress> addresses, int eaiError)>;
    virtual ~Resolver() = default;
    // Calls back once with AF_UNSPEC, or once for each of AF_INET6 and AF_INET in the order
    // the answers come in.
    virtual void resolve(const std::string& host, std::uint16_t port, Callback callback) = 0;
    // getaddrinfo on resolver threads, one lookup per family.
    static std::shared_ptr<Resolver> system();
};

class TcpConnection : public std::enable_shared_from_this<TcpConnection>
{
public:
    enum class State { setup, preparing, waiting, ready, failed, cancelled };
    using StateHandler = std::function<void(State state, std::optional<NetworkError> error)>;

    struct Parameters
    {
        bool allowLocalEndpointReuse = false;
        std::chrono::milliseconds connectionAttemptDelay{250};
        // How long an IPv4 answer waits for the IPv6 one before the race starts without it.
        std::chrono::milliseconds resolutionDelay{50};
    };

    static std::shared_ptr<TcpConnection> create(std::string host, std::uint16_t port, Parameters parameters,
                                                 std::shared_ptr<Resolver> resolver = Resolver::system());
    ~TcpConnection();

    void setStateHandler(StateHandler handler);
    void start(SerialQueue& queue);
    // Any time, from any thread, also from inside the handler: cancelled is delivered once.
    void cancel();

private:
    TcpConnection(std::string host, std::uint16_t port, Parameters parameters, std::shared_ptr<Resolver> resolver);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kelvo
