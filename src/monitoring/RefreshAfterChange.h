#pragma once

// When to run a round after the network changed or the machine woke up. Changes come in
// bursts (a link, then its address, then its route): the round waits until the burst has
// settled, and one round covers the whole burst. A round that began after the last change
// already shows the new state; one that began before it is let finish, then one more runs.

#include "platform/Dispatch.h"

#include <optional>

namespace kelvo {

class RefreshAfterChange
{
public:
    enum class Cause { networkChanged, resumed };

    // What the checker is doing when the rule is asked.
    struct Rounds
    {
        int running = 0;
        std::optional<Clock::time_point> lastStart;
    };

    // settle: quiet time after the last change; longest: from the burst's first change, so
    // that a link that keeps flapping still gets its rounds.
    explicit RefreshAfterChange(Clock::duration settle = std::chrono::milliseconds(500),
                                Clock::duration longest = std::chrono::seconds(3));

    // A change at now; returns when to call check() next.
    Clock::time_point changed(Cause cause, Clock::time_point now);
    // At that time, and whenever a round ends: the round to run now, if one is due. A resume
    // in the burst names the round, since the network changes that follow it are its doing.
    std::optional<Cause> check(Clock::time_point now, const Rounds& rounds);
    bool isPending() const { return m_cause.has_value(); }
    // While pending: the earliest time check() may give a round.
    Clock::time_point due() const;

private:
    Clock::duration m_settle;
    Clock::duration m_longest;
    std::optional<Cause> m_cause;
    Clock::time_point m_firstChange{};
    Clock::time_point m_lastChange{};
};

} // namespace kelvo
