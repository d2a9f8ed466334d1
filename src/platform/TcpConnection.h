#pragma once

// A TCP connection attempt to a host name and port whose state changes arrive on a serial
// queue, one at a time and in order. Names are resolved off the queue, the two address
// families apart; the addresses are raced per Happy Eyeballs v2 (RFC 8305) as they come in.

#include "platform/Dispatch.h"
#include "platform/Resolver.h"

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
