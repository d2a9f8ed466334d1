#pragma once

// A name resolver for tests: answers every lookup with fixed addresses (each with its own
// port, whatever port was asked for) or with a getaddrinfo error, on the caller's thread.
//
//   auto resolver = kelvo::test::FakeResolver::answering({{"::1", hanging.port()}, {"127.0.0.1", ready.port()}});
//   auto broken = kelvo::test::FakeResolver::failing(EAI_NONAME);
//   resolver->setAfterAnswer([&] { ... });   // runs right after the connection got its answer

#include "platform/TcpConnection.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kelvo::test {

// A numeric address ("127.0.0.1", "::1") with a port.
ResolvedAddress resolvedAddress(const std::string& literal, std::uint16_t port);

class FakeResolver final : public Resolver
{
public:
    static std::shared_ptr<FakeResolver> answering(std::vector<std::pair<std::string, std::uint16_t>> addresses);
    static std::shared_ptr<FakeResolver> failing(int eaiError);

    void resolve(const std::string& host, std::uint16_t port, std::weak_ptr<const void>, Callback callback) override;
    void setAfterAnswer(std::function<void()> afterAnswer);
    int lookups() const { return m_lookups.load(); }

private:
    FakeResolver(std::vector<ResolvedAddress> addresses, int eaiError);

    std::vector<ResolvedAddress> m_addresses;
    int m_eaiError = 0;
    std::mutex m_mutex;
    std::function<void()> m_afterAnswer;
    std::atomic<int> m_lookups{0};
};

} // namespace kelvo::test
