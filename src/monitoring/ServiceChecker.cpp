/*
 * Probes four endpoints over TCP in rounds and keeps the latest results for other threads to read.
 * The timer and forceRefresh() both lead to refreshAll() on m_queue, which starts one probe per
 * endpoint inside a dispatch group. Each completion stores its result and leaves the group; once
 * all have left, the main queue posts the notification. m_resultsMutex guards both m_results and
 * m_rounds. A checker has to be owned by a shared_ptr, as create() arranges, because the handlers
 * are built from weak_from_this() and shared_from_this().
 */
#include "monitoring/ServiceChecker.h"

#include "base/Debug.h"
#include "base/Format.h"
#include "monitoring/StatusDescriptions.h"
#include "platform/MainQueue.h"

#include <cmath>

namespace kelvo {

namespace {

enum class Endpoint { svc, raspberry, pi, local };

// Returns a reference into results, so for m_results the caller must hold the lock as long as it
// uses it.
EndpointResult& field(StatusSnapshot& results, Endpoint endpoint)
{
    switch (endpoint) {
    case Endpoint::svc:
        return results.svc;
    case Endpoint::raspberry:
        return results.raspberry;
    case Endpoint::pi:
        return results.pi;
    case Endpoint::local:
        break;
    }
    return results.local;
}

// Seconds to the timer's interval; zero (no repeats) for a value that cannot be a period.
Clock::duration repeatInterval(double seconds)
{
    // A hundred years is about 3.15e18 ns, below the 9.22e18 that 64 bits hold, so the cast below
    // cannot overflow even at that resolution.
    constexpr double longest = 100.0 * 365 * 24 * 3600;
    // NaN passes both comparisons, so it needs the isfinite() test.
    if (!std::isfinite(seconds) || seconds <= 0.0 || seconds > longest)
        return Clock::duration::zero();
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// A whole value of one result field, read under the results' lock.
template <typename T> T locked(std::mutex& mutex, const T& value)
{
    // The field arrives by reference and is copied only here, after the lock is taken.
    std::lock_guard lock(mutex);
    return value;
}

} // namespace

std::shared_ptr<ServiceChecker> ServiceChecker::create()
{
    return create(Environment{});
}

std::shared_ptr<ServiceChecker> ServiceChecker::create(Environment environment)
{
    // The constructor is private, which rules out make_shared. The observer is added afterwards
    // because its weak pointer needs an existing owner.
    std::shared_ptr<ServiceChecker> checker(new ServiceChecker(std::move(environment)));
    // Any sender may ask for a round. The handler holds the checker weakly: it may be on its
    // way out while a post is delivered on another thread.
    checker->m_forceRefreshObservation = checker->m_env.center->addObserver(
        forceRefreshNotification, nullptr, [weak = std::weak_ptr(checker)](const Notification&) {
            if (auto self = weak.lock())
                self->forceRefresh();
        });
    return checker;
}

ServiceChecker::ServiceChecker(Environment environment) : m_env(std::move(environment))
{
    // These three are plain pointers that the checker does not own, so what they point to must
    // outlive it.
    if (!m_env.config)
        m_env.config = &Config::shared();
    if (!m_env.mainQueue)
        m_env.mainQueue = &MainQueue::shared();
    if (!m_env.center)
        m_env.center = &NotificationCenter::defaultCenter();
    if (!m_env.resolver)
        m_env.resolver = Resolver::system();
    // Told once: such a host fails every probe with a lookup error that does not say why.
    const Config& config = *m_env.config;
    for (const auto& [key, host] :
         {std::pair{Config::svcHostKey, config.svcHost()}, std::pair{Config::quokkaHostKey, config.quokkaHost()},
          std::pair{Config::piHostKey, config.piHost()}, std::pair{Config::localHostKey, config.localHost()}}) {
        if (!Config::isPossibleHost(host))
            dlog([&] {
                return std::string("ServiceChecker: ") + key + ": \"" + printable(host) +
                       "\" is no host name; its probes will fail";
            });
    }
}

ServiceChecker::~ServiceChecker()
{
    // By now the weak pointers in both handlers no longer lock, so a late timer event or post does
    // nothing.
    m_forceRefreshObservation.reset();
    if (m_timer)
        m_timer->cancel();
}

void ServiceChecker::start(double interval)
{
    // A second start() replaces the running timer instead of adding another.
    if (m_timer)
        m_timer->cancel();
    auto timer = TimerSource::create(m_queue);
    // The first event is scheduled for now, so the first round does not wait out an interval.
    timer->schedule(Clock::now(), repeatInterval(interval));
    // The checker owns the timer and the timer its handler; a strong pointer here would close the
    // circle and keep the checker alive.
    timer->setEventHandler([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->refreshAll();
    });
    dlog([interval] { return "ServiceChecker: starting timer, interval=" + shortestDecimal(interval) + "s"; });
    timer->resume();
    m_timer = std::move(timer);
}

void ServiceChecker::forceRefresh()
{
    // A post may arrive on another thread; going through m_queue starts the round where the
    // timer's rounds start.
    m_queue.async([self = shared_from_this()] { self->refreshAll(); });
}

void ServiceChecker::refreshAll()
{
    dlog([] { return std::string("ServiceChecker: begin refresh round"); });
    auto group = DispatchGroup::create();
    {
        std::lock_guard lock(m_resultsMutex);
        // Rounds can overlap, since a forced one may begin while earlier probes are still out, so
        // this is a count and not a flag.
        ++m_rounds.running;
        m_rounds.lastStart = Clock::now();
        // Only the errors are cleared. Reachability and latency keep their last values until the
        // new probe reports, so a reader during the round does not see every endpoint drop.
        m_results.svc.error.reset();
        m_results.raspberry.error.reset();
        m_results.pi.error.reset();
        m_results.local.error.reset();
    }

    const Config& config = *m_env.config;
    const struct
    {
        Endpoint endpoint;
        std::string host;
        std::int64_t port;
        const char* portKey;
    } endpoints[] = {
        {Endpoint::svc, config.svcHost(), config.svcPort(), Config::svcPortKey},
        {Endpoint::raspberry, config.quokkaHost(), config.quokkaPort(), Config::quokkaPortKey},
        {Endpoint::pi, config.piHost(), config.piPort(), Config::piPortKey},
        {Endpoint::local, config.localHost(), config.localPort(), Config::localPortKey},
    };
    for (const auto& [endpoint, host, port, portKey] : endpoints) {
        // Entered before the probe starts and matched by the one leave() in its completion; a
        // completion that never ran would hold back the round's notification.
        group->enter();
        PingCompletion completion = [weak = weak_from_this(), group, endpoint](bool reachable, std::int64_t latency,
                                                                               std::optional<std::string> error) {
            if (auto self = weak.lock()) {
                std::lock_guard lock(self->m_resultsMutex);
                auto& result = field(self->m_results, endpoint);
                result.reachable = reachable;
                result.latency = latency;
                result.error = std::move(error);
            }
            // Comes after the result is stored, so the notification finds all four in place, and
            // outside the if, so the group balances either way.
            group->leave();
        };
        // Checked at full width before the cast below, which would turn 70000 into port 4464.
        if (port < 0 || port > 65535) {
            // No such TCP port: reported like a failed probe, on the queue as every completion is.
            // Digits too many for any integer are told as they were written.
            const std::string written = config.string(portKey, "");
            const std::string error =
                "invalid port " + (Config::parseInteger(written) ? std::to_string(port) : written);
            dlog([&] { return std::string("ServiceChecker: ") + portKey + ": " + error + "; not probing"; });
            m_queue.async([completion = std::move(completion), error] { completion(false, -1, error); });
            continue;
        }
        tcpPing(host, static_cast<std::uint16_t>(port), m_env.probeTimeout, std::move(completion));
    }

    // Registered after the loop, when every endpoint has entered; on a still empty group it could
    // fire at once. The strong pointer keeps the checker alive until its round is announced.
    group->notify(*m_env.mainQueue, [self = shared_from_this()] {
        dlog([] {
            return std::string("ServiceChecker: refresh round complete \u2192 posting statusDidChangeNotification");
        });
        {
            // The count drops before the post, so observers see this round as ended, and the lock
            // is released first, because an observer calling snapshot() or rounds() takes the same
            // mutex.
            std::lock_guard lock(self->m_resultsMutex);
            --self->m_rounds.running;
        }
        self->m_env.center->post(statusDidChangeNotification, self.get());
    });
}

void ServiceChecker::tcpPing(const std::string& host, std::uint16_t port, double timeout, PingCompletion completion)
{
    // The qualified name reaches the free function, which the member of the same name hides here.
    kelvo::tcpPing(m_queue, host, port, timeout, std::move(completion), m_env.resolver);
}

StatusSnapshot ServiceChecker::snapshot() const
{
    // One lock covers the whole copy, so an endpoint's reachability, latency and error belong
    // together. Two separate getter calls may have a new result land between them. During a round,
    // some endpoints may already be new and others still old.
    std::lock_guard lock(m_resultsMutex);
    return m_results;
}

RefreshAfterChange::Rounds ServiceChecker::rounds() const
{
    std::lock_guard lock(m_resultsMutex);
    return m_rounds;
}

bool ServiceChecker::svcReachable() const
{
    return locked(m_resultsMutex, m_results.svc.reachable);
}

std::int64_t ServiceChecker::svcLatency() const
{
    return locked(m_resultsMutex, m_results.svc.latency);
}

std::optional<std::string> ServiceChecker::svcError() const
{
    return locked(m_resultsMutex, m_results.svc.error);
}

bool ServiceChecker::raspberryReachable() const
{
    return locked(m_resultsMutex, m_results.raspberry.reachable);
}

std::int64_t ServiceChecker::raspberryLatency() const
{
    return locked(m_resultsMutex, m_results.raspberry.latency);
}

std::optional<std::string> ServiceChecker::raspberryError() const
{
    return locked(m_resultsMutex, m_results.raspberry.error);
}

bool ServiceChecker::piReachable() const
{
    return locked(m_resultsMutex, m_results.pi.reachable);
}

std::int64_t ServiceChecker::piLatency() const
{
    return locked(m_resultsMutex, m_results.pi.latency);
}

std::optional<std::string> ServiceChecker::piError() const
{
    return locked(m_resultsMutex, m_results.pi.error);
}

bool ServiceChecker::localReachable() const
{
    return locked(m_resultsMutex, m_results.local.reachable);
}

std::int64_t ServiceChecker::localLatency() const
{
    return locked(m_resultsMutex, m_results.local.latency);
}

std::optional<std::string> ServiceChecker::localError() const
{
    return locked(m_resultsMutex, m_results.local.error);
}

std::string ServiceChecker::tooltipForSvc() const
{
    // Built from a copy, so the lock is not held while the text is put together.
    return svcTooltip(snapshot(), *m_env.config);
}

std::string ServiceChecker::tooltipForAggregateK3s() const
{
    return aggregateK3sTooltip(snapshot(), *m_env.config);
}

std::string ServiceChecker::tooltipForLocal() const
{
    return localTooltip(snapshot(), *m_env.config);
}

} // namespace kelvo
