#include "platform/TcpConnection.h"

#include "platform/CandidateAddresses.h"

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>

#include <netdb.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace kelvo {

namespace {

// Asio reports socket errors in its system category, whose values are errno values.
int errnoOf(const std::error_code& error)
{
    if (error.category() == asio::system_category() || error.category() == std::system_category() ||
        error.category() == std::generic_category())
        return error.value();
    return EIO;
}

} // namespace

// Everything a connection does. Socket, timer and delivery handlers hold the connection
// strongly while they are pending; the resolver's answer finds it through a weak reference.
struct TcpConnection::Impl
{
    struct Attempt
    {
        explicit Attempt(asio::io_context& context) : socket(context) {}
        asio::ip::tcp::socket socket;
    };

    Impl(TcpConnection& owner, std::string host, std::uint16_t port, Parameters parameters,
         std::shared_ptr<Resolver> resolver)
        : owner(owner), host(std::move(host)), port(port), parameters(parameters), resolver(std::move(resolver))
    {
    }

    // The connections started on one io_context. When that context is destroyed with some
    // still open, they let go of their handlers and sockets there, so that neither a cycle
    // through a handler nor a socket outlives the context.
    class Registry final : public asio::execution_context::service
    {
    public:
        static asio::execution_context::id id;
        explicit Registry(asio::execution_context& context) : asio::execution_context::service(context) {}
        void add(std::weak_ptr<TcpConnection> connection);

    private:
        void shutdown() override;
        std::mutex m_mutex;
        std::vector<std::weak_ptr<TcpConnection>> m_connections;
        std::size_t m_sweepAt = 64;
    };

    std::shared_ptr<TcpConnection> strong() { return owner.shared_from_this(); }
    void post(State state, std::optional<NetworkError> error);
    void postCancelled();
    void emit(State state, std::optional<NetworkError> error);
    bool isCancelled();
    void resolved(int family, std::vector<ResolvedAddress> found, int eaiError);
    void answered(int family, std::vector<ResolvedAddress> found, int eaiError);
    void raceWhenDue();
    void startRace();
    void startNextAttempt();
    void attemptFinished(const std::shared_ptr<Attempt>& attempt, const std::error_code& error);
    void armDelay(asio::steady_timer::time_point at);
    void cancelDelay();
    void giveUp();
    void closeAll();

    TcpConnection& owner;
    const std::string host;
    const std::uint16_t port;
    const Parameters parameters;
    const std::shared_ptr<Resolver> resolver;

    // Shared with any thread: the handler, the queue's context (absent once it is gone) and
    // whether started or cancelled.
    std::mutex mutex;
    StateHandler handler;
    asio::io_context* context = nullptr;
    bool started = false;
    bool cancelled = false;

    // Touched only on the queue.
    CandidateAddresses candidates;
    // Answers still to come. An AAAA answer that is not in by the end of the resolution
    // delay is not waited for once every address tried has failed.
    bool ipv6Pending = true, ipv4Pending = true;
    int lookupError = 0; // the one told when no lookup found an address
    bool racing = false;
    asio::steady_timer::time_point lastAttemptStart;
    std::vector<std::shared_ptr<Attempt>> attempts;
    std::shared_ptr<Attempt> winner;
    // The resolution delay before the race, the connection attempt delay during it.
    std::unique_ptr<asio::steady_timer> delay;
    std::uint64_t delayCount = 0;
    bool delayArmed = false;
    NetworkError lastError{NetworkError::Kind::posix, ECONNREFUSED};
    bool decided = false;
};

std::shared_ptr<TcpConnection> TcpConnection::create(std::string host, std::uint16_t port, Parameters parameters,
                                                     std::shared_ptr<Resolver> resolver)
{
    if (!resolver)
        resolver = Resolver::system();
    return std::shared_ptr<TcpConnection>(new TcpConnection(std::move(host), port, parameters, std::move(resolver)));
}

TcpConnection::TcpConnection(std::string host, std::uint16_t port, Parameters parameters,
                             std::shared_ptr<Resolver> resolver)
    : m_impl(std::make_unique<Impl>(*this, std::move(host), port, parameters, std::move(resolver)))
{
}

// Pending operations hold the connection, so none is left by now; a socket still open (a
// ready connection that was never cancelled) closes with the members.
TcpConnection::~TcpConnection() = default;

void TcpConnection::setStateHandler(StateHandler handler)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->handler = std::move(handler);
}

void TcpConnection::start(SerialQueue& queue)
{
    {
        std::lock_guard lock(m_impl->mutex);
        if (m_impl->started)
            return;
        m_impl->started = true;
        m_impl->context = &queue.context();
        asio::use_service<Impl::Registry>(queue.context()).add(weak_from_this());
        if (m_impl->cancelled) {
            m_impl->postCancelled();
            return;
        }
        m_impl->post(State::preparing, std::nullopt);
    }
    // Outside the lock: a resolver may answer before resolve() returns.
    m_impl->resolver->resolve(m_impl->host, m_impl->port, weak_from_this(),
                              [weak = weak_from_this()](int family, std::vector<ResolvedAddress> found, int eaiError) {
                                  if (auto self = weak.lock())
                                      self->m_impl->resolved(family, std::move(found), eaiError);
                              });
}

void TcpConnection::cancel()
{
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->cancelled)
        return;
    m_impl->cancelled = true;
    // Not yet started: start() delivers the cancelled state.
    if (m_impl->started)
        m_impl->postCancelled();
}

// With the mutex held, so that a state posted before a cancel stays ahead of its cancelled state.
void TcpConnection::Impl::post(State state, std::optional<NetworkError> error)
{
    if (cancelled || !context)
        return;
    asio::post(*context, [self = strong(), state, error] {
        StateHandler current;
        {
            std::lock_guard lock(self->m_impl->mutex);
            current = self->m_impl->handler;
        }
        if (current)
            current(state, error);
    });
}

// With the mutex held.
void TcpConnection::Impl::postCancelled()
{
    if (!context)
        return;
    asio::post(*context, [self = strong()] {
        self->m_impl->closeAll();
        StateHandler last;
        {
            std::lock_guard lock(self->m_impl->mutex);
            // Released after this last delivery: the handler usually holds the connection.
            last = std::move(self->m_impl->handler);
            self->m_impl->handler = nullptr;
        }
        if (last)
            last(State::cancelled, std::nullopt);
    });
}

void TcpConnection::Impl::emit(State state, std::optional<NetworkError> error)
{
    std::lock_guard lock(mutex);
    post(state, error);
}

bool TcpConnection::Impl::isCancelled()
{
    std::lock_guard lock(mutex);
    return cancelled;
}

// On the resolver's thread, or inside start() for a resolver that answers at once.
void TcpConnection::Impl::resolved(int family, std::vector<ResolvedAddress> found, int eaiError)
{
    std::lock_guard lock(mutex);
    if (cancelled || !context)
        return;
    asio::post(*context, [self = strong(), family, found = std::move(found), eaiError]() mutable {
        self->m_impl->answered(family, std::move(found), eaiError);
    });
}

void TcpConnection::Impl::answered(int family, std::vector<ResolvedAddress> found, int eaiError)
{
    if (decided || isCancelled())
        return;
    if (!delay)
        delay = std::make_unique<asio::steady_timer>(*context);
    if (family == AF_UNSPEC) {
        ipv6Pending = ipv4Pending = false;
        // The resolver has sorted the families already (RFC 6724).
        if (eaiError == 0 && !found.empty())
            candidates.prefer(found.front().family());
    } else {
        (family == AF_INET6 ? ipv6Pending : ipv4Pending) = false;
    }
    if (eaiError != 0 || found.empty()) {
        // The A lookup's error is the one told: broken name servers fail AAAA lookups alone.
        if (family != AF_INET6 || lookupError == 0)
            lookupError = eaiError != 0 ? eaiError : EAI_NONAME;
    } else {
        for (const auto& address : found)
            candidates.add(address);
    }
    if (!racing) {
        raceWhenDue();
        return;
    }
    // RFC 8305, 3: addresses that come in during the race join it, one attempt delay after
    // the attempt started last, or at once when nothing is in flight any more.
    if (!candidates.empty()) {
        if (!delayArmed) {
            if (attempts.empty())
                startNextAttempt();
            else
                armDelay(lastAttemptStart + parameters.connectionAttemptDelay);
        }
    } else if (attempts.empty() && !ipv4Pending) {
        giveUp();
    }
}

// RFC 8305, 3: IPv6 addresses start the race at once; IPv4 ones only once the AAAA answer is
// in, or after the resolution delay without it.
void TcpConnection::Impl::raceWhenDue()
{
    const bool answeredAll = !ipv6Pending && !ipv4Pending;
    if (candidates.has(AF_INET6) || (candidates.has(AF_INET) && answeredAll)) {
        startRace();
    } else if (answeredAll) {
        decided = true;
        emit(State::failed, NetworkError{NetworkError::Kind::dns, lookupError});
    } else if (candidates.has(AF_INET) && !delayArmed) {
        armDelay(asio::steady_timer::clock_type::now() + parameters.resolutionDelay);
    }
}

void TcpConnection::Impl::startRace()
{
    racing = true;
    startNextAttempt();
}

void TcpConnection::Impl::startNextAttempt()
{
    cancelDelay();
    while (const ResolvedAddress* address = candidates.next()) {
        asio::ip::tcp::endpoint endpoint;
        std::memcpy(endpoint.data(), &address->storage, address->length);
        endpoint.resize(address->length);

        auto attempt = std::make_shared<Attempt>(*context);
        std::error_code error;
        attempt->socket.open(endpoint.protocol(), error);
        if (!error && parameters.allowLocalEndpointReuse)
            attempt->socket.set_option(asio::socket_base::reuse_address(true), error);
        if (error) {
            // This address cannot even be tried: go on with the next one at once.
            lastError = {NetworkError::Kind::posix, errnoOf(error)};
            continue;
        }
        attempts.push_back(attempt);
        lastAttemptStart = asio::steady_timer::clock_type::now();
        attempt->socket.async_connect(endpoint, [self = strong(), attempt](const std::error_code& result) {
            self->m_impl->attemptFinished(attempt, result);
        });
        if (!candidates.empty())
            armDelay(lastAttemptStart + parameters.connectionAttemptDelay);
        return;
    }
    if (attempts.empty() && !ipv4Pending)
        giveUp();
}

void TcpConnection::Impl::attemptFinished(const std::shared_ptr<Attempt>& attempt, const std::error_code& error)
{
    std::erase(attempts, attempt);
    if (decided || isCancelled())
        return;
    if (!error) {
        decided = true;
        winner = attempt;
        cancelDelay();
        std::error_code ignored;
        for (auto& loser : attempts)
            loser->socket.close(ignored);
        attempts.clear();
        emit(State::ready, std::nullopt);
        return;
    }
    lastError = {NetworkError::Kind::posix, errnoOf(error)};
    // With nothing left to try, the A answer still out may bring more.
    if (!candidates.empty())
        startNextAttempt();
    else if (attempts.empty() && !ipv4Pending)
        giveUp();
}

void TcpConnection::Impl::armDelay(asio::steady_timer::time_point at)
{
    // A wait that had already expired when it was cancelled still runs: the count tells it
    // apart from a wait armed later.
    const auto armed = ++delayCount;
    delayArmed = true;
    delay->expires_at(at);
    delay->async_wait([self = strong(), armed](const std::error_code& result) {
        Impl& impl = *self->m_impl;
        if (result || armed != impl.delayCount || impl.decided || impl.isCancelled())
            return;
        impl.delayArmed = false;
        if (impl.racing)
            impl.startNextAttempt();
        else
            impl.startRace();
    });
}

void TcpConnection::Impl::cancelDelay()
{
    ++delayCount;
    delayArmed = false;
    if (delay)
        delay->cancel();
}

void TcpConnection::Impl::giveUp()
{
    decided = true;
    emit(State::failed, lastError);
}

void TcpConnection::Impl::closeAll()
{
    decided = true;
    cancelDelay();
    std::error_code ignored;
    for (auto& attempt : attempts)
        attempt->socket.close(ignored);
    attempts.clear();
    if (winner) {
        winner->socket.close(ignored);
        winner.reset();
    }
}

asio::execution_context::id TcpConnection::Impl::Registry::id;

void TcpConnection::Impl::Registry::add(std::weak_ptr<TcpConnection> connection)
{
    std::lock_guard lock(m_mutex);
    // Closed connections are swept out now and then, when the list has doubled since.
    if (m_connections.size() >= m_sweepAt) {
        std::erase_if(m_connections, [](const auto& entry) { return entry.expired(); });
        m_sweepAt = std::max<std::size_t>(64, 2 * m_connections.size());
    }
    m_connections.push_back(std::move(connection));
}

// Runs while the context is destroyed, when none of its handlers runs any more.
void TcpConnection::Impl::Registry::shutdown()
{
    std::vector<std::weak_ptr<TcpConnection>> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (const auto& weak : connections) {
        const auto connection = weak.lock();
        if (!connection)
            continue;
        Impl& impl = *connection->m_impl;
        StateHandler handler;
        std::vector<std::shared_ptr<Attempt>> attempts;
        std::shared_ptr<Attempt> winner;
        std::unique_ptr<asio::steady_timer> delay;
        {
            std::lock_guard lock(impl.mutex);
            impl.context = nullptr;
            handler = std::move(impl.handler);
            impl.handler = nullptr;
        }
        attempts.swap(impl.attempts);
        winner.swap(impl.winner);
        delay.swap(impl.delay);
        impl.decided = true;
    }
}

} // namespace kelvo
