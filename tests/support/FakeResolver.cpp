/*
 * Answers lookups from a list of addresses or an error fixed at construction. The two factories
 * build that answer, and resolve passes it to the callback before it returns, then runs the hook
 * from setAfterAnswer if one is set.
 */
#include "support/FakeResolver.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>

namespace kelvo::test {

ResolvedAddress resolvedAddress(const std::string& literal, std::uint16_t port)
{
    ResolvedAddress address;
    if (literal.find(':') != std::string::npos) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        if (inet_pton(AF_INET6, literal.c_str(), &in6->sin6_addr) != 1)
            std::abort();
        address.length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address.storage);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        if (inet_pton(AF_INET, literal.c_str(), &in4->sin_addr) != 1)
            std::abort();
        address.length = sizeof(sockaddr_in);
    }
    return address;
}

std::shared_ptr<FakeResolver> FakeResolver::answering(std::vector<std::pair<std::string, std::uint16_t>> addresses)
{
    std::vector<ResolvedAddress> resolved;
    for (const auto& [literal, port] : addresses)
        resolved.push_back(resolvedAddress(literal, port));
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<FakeResolver>(new FakeResolver(std::move(resolved), 0));
}

std::shared_ptr<FakeResolver> FakeResolver::failing(int eaiError)
{
    return std::shared_ptr<FakeResolver>(new FakeResolver({}, eaiError));
}

FakeResolver::FakeResolver(std::vector<ResolvedAddress> addresses, int eaiError)
    : m_addresses(std::move(addresses)), m_eaiError(eaiError)
{
}

void FakeResolver::resolve(const std::string&, std::uint16_t, std::weak_ptr<const void>, Callback callback)
{
    // Counted before the callback, which can already see this lookup in lookups().
    ++m_lookups;
    callback(AF_UNSPEC, m_addresses, m_eaiError);
    // Copied under the lock and run after it is released, so the hook may call setAfterAnswer
    // itself without deadlock.
    std::function<void()> afterAnswer;
    {
        std::lock_guard lock(m_mutex);
        afterAnswer = m_afterAnswer;
    }
    if (afterAnswer)
        afterAnswer();
}

void FakeResolver::setAfterAnswer(std::function<void()> afterAnswer)
{
    std::lock_guard lock(m_mutex);
    m_afterAnswer = std::move(afterAnswer);
}

} // namespace kelvo::test
