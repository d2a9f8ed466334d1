#pragma once

// Lookups on threads of their own, so that a slow one never holds up a queue or another
// lookup. Identical lookups in flight share one run; a lookup whose requesters have all gone
// is dropped before it starts; and the lookups in flight are bounded: every one accepted has
// a thread at once, none waits behind another.

#include "platform/Resolver.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvo {

struct LookupAnswer
{
    int status = 0; // getaddrinfo's
    std::vector<ResolvedAddress> addresses;
    bool lookedUp = true; // false: the work chose to make no lookup
};

class LookupThreads
{
public:
    using Work = std::function<LookupAnswer()>;
    using Delivery = std::function<void(const LookupAnswer& answer)>;

    explicit LookupThreads(std::size_t capacity) : m_capacity(capacity) {}

    // Runs work on a lookup thread, or joins the run of the same key in flight, and delivers
    // its answer to every requester still there. False, with nothing run, when capacity
    // lookups are in flight already.
    bool run(const std::string& key, std::weak_ptr<const void> requester, Work work, Delivery delivery);

    std::size_t inFlight() const;

private:
    struct Waiter
    {
        std::weak_ptr<const void> requester;
        Delivery delivery;
    };
    struct Lookup
    {
        std::string key;
        Work work;
        std::vector<Waiter> waiters;
    };

    void workLoop();
    static void dropGone(std::vector<Waiter>& waiters);

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_lookupAdded;
    std::map<std::string, std::shared_ptr<Lookup>> m_inFlight; // queued or running
    std::deque<std::shared_ptr<Lookup>> m_queued;
    std::size_t m_threads = 0;
    std::size_t m_idle = 0;
};

} // namespace kelvo
