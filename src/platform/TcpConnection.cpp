#include "platform/TcpConnection.h"

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>

#include <netdb.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace kelvo {

namespace {

// getaddrinfo on a few worker threads, so that a slow lookup never holds up a queue.
// Process-wide and never destroyed: lookups still running at exit touch nothing that is
// being torn down.
class SystemResolver final : public Resolver
{
public:
    void resolve(const std::string& host, std::uint16_t port, Callback callback) override
    {
        // A NUL byte would cut the name short on its way into getaddrinfo, and control
        // characters make no host name: refused here, without any lookup.
        if (host.empty() || std::any_of(host.begin(), host.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
            })) {
            callback({}, EAI_NONAME);
            return;
        }
        // An address literal needs no lookup: getaddrinfo only parses it, without any I/O.
        Job job{host, port, std::move(callback)};
        if (lookUp(job, AI_NUMERICHOST) != EAI_NONAME)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            if (m_idle == 0 && m_threads < maxThreads) {
                ++m_threads;
                std::thread([this] { work(); }).detach();
                return;
            }
        }
        m_jobAdded.notify_one();
    }

private:
    static constexpr int maxThreads = 8;

    struct Job
    {
        std::string host;
        std::uint16_t port;
        Callback callback;
    };

    void work()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_jobAdded.wait(lock, [this] { return !m_jobs.empty(); });
                --m_idle;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            lookUp(job, 0);
        }
    }

    // Calls back with the answer, except when only literals were asked for and the host is
    // none; returns getaddrinfo's status.
    static int lookUp(Job& job, int flags)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV | flags;
        addrinfo* list = nullptr;
        const int status = ::getaddrinfo(job.host.c_str(), std::to_string(job.port).c_str(), &hints, &list);
        std::vector<ResolvedAddress> addresses;
        if (status == 0) {
            for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
                if (entry->ai_addrlen > sizeof(sockaddr_storage))
                    continue;
                ResolvedAddress address;
                std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
                address.length = entry->ai_addrlen;
                addresses.push_back(address);
            }
            ::freeaddrinfo(list);
        } else if (status == EAI_NONAME && (flags & AI_NUMERICHOST)) {
            return status;
        }
        job.callback(std::move(addresses), status);
        return status;
    }

    std::mutex m_mutex;
    std::condition_variable m_jobAdded;
    std::deque<Job> m_jobs;
    int m_threads = 0;
    int m_idle = 0;
};

// Asio reports socket errors in its system category, whose values are errno values.
int errnoOf(const std::error_code& error)
{
    if (error.category() == asio::system_category() || error.category() == std::system_category() ||
        error.category() == std::generic_category())
        return error.value();
    return EIO;
}

// RFC 8305, 4: alternate the families, starting with the family of the first address.
std::vector<ResolvedAddress> interleaveFamilies(const std::vector<ResolvedAddress>& addresses)
{
    if (addresses.empty())
        return {};
    const int first = addresses.front().family();
    std::vector<ResolvedAddress> preferred, other, ordered;
    for (const auto& address : addresses)
        (address.family() == first ? preferred : other).push_back(address);
    for (std::size_t i = 0; i < preferred.size() || i < other.size(); ++i) {
        if (i < preferred.size())
            ordered.push_back(preferred[i]);
        if (i < other.size())
            ordered.push_back(other[i]);
    }
    return ordered;
}

} // namespace

std::shared_ptr<Resolver> Resolver::system()
{
    static const std::shared_ptr<Resolver> resolver(new SystemResolver, [](Resolver*) {});
    return resolver;
}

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
    void resolved(std::vector<ResolvedAddress> found, int eaiError);
    void race(std::vector<ResolvedAddress> found, int eaiError);
    void startNextAttempt();
    void attemptFinished(const std::shared_ptr<Attempt>& attempt, const std::error_code& error);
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
    std::vector<ResolvedAddress> addresses;
    std::size_t nextAddress = 0;
    std::vector<std::shared_ptr<Attempt>> attempts;
    std::shared_ptr<Attempt> winner;
    std::unique_ptr<asio::steady_timer> attemptDelay;
    std::uint64_t attemptDelayCount = 0;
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
    m_impl->resolver->resolve(m_impl->host, m_impl->port,
                              [weak = weak_from_this()](std::vector<ResolvedAddress> found, int eaiError) {
                                  if (auto self = weak.lock())
                                      self->m_impl->resolved(std::move(found), eaiError);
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
void TcpConnection::Impl::resolved(std::vector<ResolvedAddress> found, int eaiError)
{
    std::lock_guard lock(mutex);
    if (cancelled || !context)
        return;
    asio::post(*context, [self = strong(), found = std::move(found), eaiError]() mutable {
        self->m_impl->race(std::move(found), eaiError);
    });
}

void TcpConnection::Impl::race(std::vector<ResolvedAddress> found, int eaiError)
{
    if (isCancelled())
        return;
    if (eaiError != 0 || found.empty()) {
        decided = true;
        emit(State::failed, NetworkError{NetworkError::Kind::dns, eaiError != 0 ? eaiError : EAI_NONAME});
        return;
    }
    addresses = interleaveFamilies(found);
    attemptDelay = std::make_unique<asio::steady_timer>(*context);
    startNextAttempt();
}

void TcpConnection::Impl::startNextAttempt()
{
    // A wait that had already expired when it was cancelled still runs: the count tells it
    // apart from a wait armed later.
    ++attemptDelayCount;
    attemptDelay->cancel();
    while (nextAddress < addresses.size()) {
        const ResolvedAddress& address = addresses[nextAddress++];
        asio::ip::tcp::endpoint endpoint;
        std::memcpy(endpoint.data(), &address.storage, address.length);
        endpoint.resize(address.length);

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
        attempt->socket.async_connect(endpoint, [self = strong(), attempt](const std::error_code& result) {
            self->m_impl->attemptFinished(attempt, result);
        });
        if (nextAddress < addresses.size()) {
            const auto armed = attemptDelayCount;
            attemptDelay->expires_after(parameters.connectionAttemptDelay);
            attemptDelay->async_wait([self = strong(), armed](const std::error_code& result) {
                Impl& impl = *self->m_impl;
                if (!result && armed == impl.attemptDelayCount && !impl.decided && !impl.isCancelled())
                    impl.startNextAttempt();
            });
        }
        return;
    }
    if (attempts.empty())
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
        attemptDelay->cancel();
        std::error_code ignored;
        for (auto& loser : attempts)
            loser->socket.close(ignored);
        attempts.clear();
        emit(State::ready, std::nullopt);
        return;
    }
    lastError = {NetworkError::Kind::posix, errnoOf(error)};
    if (nextAddress < addresses.size())
        startNextAttempt();
    else if (attempts.empty())
        giveUp();
}

void TcpConnection::Impl::giveUp()
{
    decided = true;
    emit(State::failed, lastError);
}

void TcpConnection::Impl::closeAll()
{
    decided = true;
    if (attemptDelay)
        attemptDelay->cancel();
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
        std::unique_ptr<asio::steady_timer> attemptDelay;
        {
            std::lock_guard lock(impl.mutex);
            impl.context = nullptr;
            handler = std::move(impl.handler);
            impl.handler = nullptr;
        }
        attempts.swap(impl.attempts);
        winner.swap(impl.winner);
        attemptDelay.swap(impl.attemptDelay);
        impl.decided = true;
    }
}

} // namespace kelvo
