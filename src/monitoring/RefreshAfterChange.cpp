/*
 * Merges a burst of changes into one pending cause: changed() opens or extends the burst, and
 * check() closes it by clearing m_cause.
 */
#include "monitoring/RefreshAfterChange.h"

#include <algorithm>
#include <utility>

namespace kelvo {

RefreshAfterChange::RefreshAfterChange(Clock::duration settle, Clock::duration longest)
    : m_settle(settle), m_longest(longest)
{
}

Clock::time_point RefreshAfterChange::changed(Cause cause, Clock::time_point now)
{
    if (!m_cause) {
        m_cause = cause;
        m_firstChange = now;
    } else if (cause == Cause::resumed) {
        m_cause = cause;
    }
    m_lastChange = now;
    return due();
}

Clock::time_point RefreshAfterChange::due() const
{
    // With 500 ms and 3 s, changes at 0 s and 2.8 s are due at 3 s, not 3.3 s.
    return std::min(m_lastChange + m_settle, m_firstChange + m_longest);
}

std::optional<RefreshAfterChange::Cause> RefreshAfterChange::check(Clock::time_point now, const Rounds& rounds)
{
    if (!m_cause || now < due())
        return std::nullopt;
    if (rounds.lastStart && *rounds.lastStart >= m_lastChange) {
        m_cause.reset();
        return std::nullopt;
    }
    // The cause stays pending, so the check made when that round ends can still return it.
    if (rounds.running > 0)
        return std::nullopt;
    return std::exchange(m_cause, std::nullopt);
}

} // namespace kelvo
