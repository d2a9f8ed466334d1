#pragma once

// One reachability probe: connect, wait for the first decisive state or the timeout,
// complete exactly once, close. No byte is sent or received.

#include "platform/Dispatch.h"
#include "platform/TcpConnection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvo {

// reachable, latency in whole ms (-1 when not reachable), error text (absent when reachable).
using PingCompletion = std::function<void(bool reachable, std::int64_t latency, std::optional<std::string> error)>;

// What a test may see of a probe and decide for it; the program passes none. The
// connection is shown before it starts, so that a test can cancel it from outside; the
// timeout task is handed over instead of being put on the queue (asyncAfter), so that a test
// can order it against a connection state; every state the probe receives is shown as it
// arrives.
struct PingHooks
{
    std::function<void(const std::shared_ptr<TcpConnection>& connection)> connectionCreated;
    std::function<void(TcpConnection::State state)> stateReceived;
    std::function<void(SerialQueue& queue, Clock::time_point deadline, std::shared_ptr<WorkItem> item)> scheduleTimeout;
};

// Runs every handler, and the completion, on the queue. Call it on that queue.
void tcpPing(SerialQueue& queue, const std::string& host, std::uint16_t port, double timeout, PingCompletion completion,
             std::shared_ptr<Resolver> resolver = Resolver::system(), const PingHooks& hooks = {});

std::string describeNWError(const NetworkError& error);

} // namespace kelvo
