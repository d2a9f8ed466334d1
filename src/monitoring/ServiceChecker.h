#pragma once

// Probes the four endpoints in refresh rounds on its own serial queue and announces the
// end of every round on the main queue.

#include "base/Config.h"
#include "monitoring/RefreshAfterChange.h"
#include "monitoring/TcpPing.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

struct EndpointResult
{
    bool reachable = false;
    std::int64_t latency = -1;
    std::optional<std::string> error;
};

// The twelve result fields at one moment.
struct StatusSnapshot
{
    EndpointResult svc;
    EndpointResult raspberry; // the quokka node
    EndpointResult pi;
    EndpointResult local;
};

class ServiceChecker : public std::enable_shared_from_this<ServiceChecker>
{
public:
    static constexpr std::string_view statusDidChangeNotification = "ServiceChecker.statusDidChange";
    static constexpr std::string_view forceRefreshNotification = "ServiceChecker.forceRefresh";

    // What a checker works with; the defaults are the process's own.
    struct Environment
    {
        const Config* config = nullptr;              // Config::shared()
        DispatchQueue* mainQueue = nullptr;          // MainQueue::shared()
        NotificationCenter* center = nullptr;        // NotificationCenter::defaultCenter()
        std::shared_ptr<Resolver> resolver;          // Resolver::system()
        double probeTimeout = 2.0;
    };

    static std::shared_ptr<ServiceChecker> create();
    static std::shared_ptr<ServiceChecker> create(Environment environment);
    ~ServiceChecker();

    void start(double interval = 15.0);

    bool svcReachable() const;
    std::int64_t svcLatency() const;
    std::optional<std::string> svcError() const;
    bool raspberryReachable() const;
    std::int64_t raspberryLatency() const;
    std::optional<std::string> raspberryError() const;
    bool piReachable() const;
    std::int64_t piLatency() const;
    std::optional<std::string> piError() const;
    bool localReachable() const;
    std::int64_t localLatency() const;
    std::optional<std::string> localError() const;
    StatusSnapshot snapshot() const;
    // Rounds under way and when the latest began: lets a caller ask for a fresh round
    // without doubling one that is already fresh.
    RefreshAfterChange::Rounds rounds() const;

    const Config& config() const { return *m_env.config; }
    // Where the checker posts the end of its rounds: the centre its views observe.
    NotificationCenter& center() const { return *m_env.center; }

    std::string tooltipForSvc() const;
    std::string tooltipForAggregateK3s() const;
    std::string tooltipForLocal() const;

private:
    explicit ServiceChecker(Environment environment);
    void forceRefresh();
    void refreshAll();
    void tcpPing(const std::string& host, std::uint16_t port, double timeout, PingCompletion completion);

    Environment m_env;
    SerialQueue m_queue{"kelvo.status.checker"};
    std::shared_ptr<TimerSource> m_timer;
    mutable std::mutex m_resultsMutex;
    StatusSnapshot m_results;
    RefreshAfterChange::Rounds m_rounds;
    NotificationCenter::Observation m_forceRefreshObservation;
};

} // namespace kelvo
