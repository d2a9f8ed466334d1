/*
 * Runs one connection attempt and reports its outcome once. tcpPing() creates a connection, a
 * timeout task and a state handler that share one finished flag; the first result to arrive sets
 * it through finishOnce(), and later ones are ignored. The flag is a plain bool, so the handler
 * and the timeout must run on the one serial queue. describeNWError() supplies the error text of a
 * failed connection.
 */
#include "monitoring/TcpPing.h"

#include "base/Debug.h"
#include "base/Format.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

namespace {

std::string endpointText(const std::string& host, std::uint16_t port)
{
    // A host with control characters must not break or colour its log line.
    return printable(hostPort(host, port));
}

// A timeout that is negative or not a number fires at once; one beyond a century is capped,
// so that the deadline cannot overflow the clock.
Clock::duration timeoutDuration(double seconds)
{
    // 100 years of 365 days make 3,153,600,000 s; in 64-bit nanoseconds that is about 3.15e18,
    // below the limit of about 9.22e18.
    constexpr double longest = 100.0 * 365 * 24 * 3600;
    // Negated because every comparison with NaN is false: a test for seconds <= 0 would let NaN
    // through.
    if (!(seconds > 0))
        return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::min(seconds, longest)));
}

} // namespace

void tcpPing(SerialQueue& queue, const std::string& host, std::uint16_t port, double timeout, PingCompletion completion,
             std::shared_ptr<Resolver> resolver, const PingHooks& hooks)
{
    dlog([&] {
        return "tcpPing: attempting " + endpointText(host, port) + " timeout=" + shortestDecimal(timeout) + "s";
    });
    const auto start = Clock::now();

    TcpConnection::Parameters parameters;
    parameters.allowLocalEndpointReuse = true;
    auto connection = TcpConnection::create(host, port, parameters, std::move(resolver));

    // Shared by pointer, because finishOnce is copied into both the timeout task and the state
    // handler, and each copy must see what the other did.
    auto finished = std::make_shared<bool>(false);
    auto finishOnce = [finished, host, port, completion = std::move(completion)](
                          bool ok, std::int64_t latency, std::optional<std::string> error, const char* reason) {
        if (*finished)
            return;
        *finished = true;
        dlog([&] {
            return "tcpPing: finishOnce(" + endpointText(host, port) + ") reason=" + reason +
                   " ok=" + (ok ? "true" : "false") + " ms=" + std::to_string(latency) +
                   " err=" + error.value_or("nil");
        });
        completion(ok, latency, std::move(error));
    };

    // Holds the connection weakly: the state handler holds this task, so a strong pointer here
    // would add a second ownership loop through the connection.
    auto timeoutItem = std::make_shared<WorkItem>([finished, host, port,
                                                   weakConnection = std::weak_ptr<TcpConnection>(connection),
                                                   finishOnce] {
        if (*finished)
            return;
        dlog([&] { return "tcpPing: timeout reached for " + endpointText(host, port) + "; cancelling connection"; });
        if (auto connection = weakConnection.lock())
            connection->cancel();
        finishOnce(false, -1, "connection timed out", "timeout");
    });

    // Holding the connection keeps it alive until it has delivered its cancelled state,
    // after which the connection lets go of this handler.
    connection->setStateHandler([start, host, port, timeoutItem, finished, finishOnce, connection,
                                 stateReceived = hooks.stateReceived](TcpConnection::State state,
                                                                      std::optional<NetworkError> error) {
        if (stateReceived)
            stateReceived(state);
        switch (state) {
        case TcpConnection::State::ready: {
            const auto elapsed = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
            // Cut to whole milliseconds: 12,900,000 ns gives 12, and less than a millisecond gives
            // 0, which stays distinct from the -1 of a failure.
            const auto latency = static_cast<std::int64_t>(static_cast<double>(elapsed) / 1000000.0);
            dlog([&] {
                return "tcpPing: READY " + endpointText(host, port) + " in " + std::to_string(latency) + " ms";
            });
            timeoutItem->cancel();
            // Finish before cancelling: the cancelled state must find the flag set, or a
            // successful probe would be reported as cancelled. The cancel is also what ends the
            // handler's hold on the connection.
            finishOnce(true, latency, std::nullopt, "ready");
            connection->cancel();
            break;
        }
        case TcpConnection::State::failed: {
            const std::string text = describeNWError(error.value_or(NetworkError{}));
            dlog([&] { return "tcpPing: FAILED " + endpointText(host, port) + " \u2014 " + text; });
            timeoutItem->cancel();
            finishOnce(false, -1, text, "failed");
            connection->cancel();
            break;
        }
        case TcpConnection::State::cancelled:
            // The flag is still unset when the cancel came before any result, for example from a
            // holder of the connection given out by connectionCreated.
            if (*finished)
                dlog(
                    [&] { return "tcpPing: CANCELLED " + endpointText(host, port) + " after finish \u2014 ignoring"; });
            else
                finishOnce(false, -1, "connection cancelled (possible timeout)", "cancelled-before-finish");
            break;
        case TcpConnection::State::setup:
        case TcpConnection::State::preparing:
        case TcpConnection::State::waiting:
            break;
        }
    });

    if (hooks.connectionCreated)
        hooks.connectionCreated(connection);
    connection->start(queue);
    // Counted from after start(), whereas the latency counts from before the connection was
    // created. The task may be moved away below, as the handler keeps its own pointer for
    // cancel().
    const auto deadline = Clock::now() + timeoutDuration(timeout);
    if (hooks.scheduleTimeout)
        hooks.scheduleTimeout(queue, deadline, std::move(timeoutItem));
    else
        asyncAfter(queue, deadline, std::move(timeoutItem));
}

std::string describeNWError(const NetworkError& error)
{
    switch (error.kind) {
    case NetworkError::Kind::posix: {
        // Gives the symbol of the code, so 111 on Linux reads "POSIX 111: ECONNREFUSED". It is
        // null for an unknown code, and the number is then repeated.
        const char* name = ::strerrorname_np(error.code);
        return "POSIX " + std::to_string(error.code) + ": " + (name ? name : std::to_string(error.code));
    }
    case NetworkError::Kind::dns:
        return "DNS " + std::to_string(error.code) + ": " + std::to_string(error.code);
    case NetworkError::Kind::tls:
        return "TLS/OSStatus " + std::to_string(error.code);
    case NetworkError::Kind::wifiAware:
        return "Wi-Fi Aware: " + std::to_string(error.code);
    case NetworkError::Kind::other:
        break;
    }
    return "Unknown network error";
}

} // namespace kelvo
