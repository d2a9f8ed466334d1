/*
 * Turns change signals into a forced refresh. Each change goes to the rule, which gives a due time
 * for the single-shot timer; when it fires, check() asks the rule whether to refresh now. If a
 * round is still under way, the round-end observer calls check() again.
 */
#include "shell/RefreshOnChange.h"

#include "base/Debug.h"
#include "monitoring/ServiceChecker.h"

#include <chrono>

namespace kelvo {

RefreshOnChange::RefreshOnChange(std::shared_ptr<ServiceChecker> checker, RefreshAfterChange rule)
    : m_checker(std::move(checker)), m_rule(rule)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RefreshOnChange::check);
    // A round that was under way when the burst settled: the fresh one follows its end.
    m_roundEnded = NotificationCenter::defaultCenter().addObserver(ServiceChecker::statusDidChangeNotification,
                                                                   m_checker.get(), [this](const Notification&) {
                                                                       // While the timer runs, its own timeout will do the
                                                                       // check.
                                                                       if (m_rule.isPending() && !m_timer.isActive())
                                                                           check();
                                                                   });
}

void RefreshOnChange::networkChanged()
{
    changed(RefreshAfterChange::Cause::networkChanged);
}

void RefreshOnChange::resumed()
{
    changed(RefreshAfterChange::Cause::resumed);
}

void RefreshOnChange::changed(RefreshAfterChange::Cause cause)
{
    const Clock::time_point now = Clock::now();
    armFor(m_rule.changed(cause, now), now);
}

void RefreshOnChange::armFor(Clock::time_point due, Clock::time_point now)
{
    // Rounded up, so that 0.4 ms left becomes 1 ms and not a wake before the due time. A due time
    // already past gives 0, not a negative wait.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    // Starting a running timer restarts it, so a later change replaces the earlier wait.
    m_timer.start(std::chrono::milliseconds(std::max<std::chrono::milliseconds::rep>(0, wait.count())));
}

void RefreshOnChange::check()
{
    const Clock::time_point now = Clock::now();
    const auto cause = m_rule.check(now, m_checker->rounds());
    // Once the due time has passed, no timer is armed here: a rule still pending is checked again
    // at the next round's end.
    if (!cause) {
        // The timer may wake a hair early; a round under way is waited for through its end.
        if (m_rule.isPending() && now < m_rule.due())
            armFor(m_rule.due(), now);
        return;
    }
    dlog([cause] {
        return std::string(*cause == RefreshAfterChange::Cause::resumed
                               ? "ServiceChecker: resumed \u2192 refresh"
                               : "ServiceChecker: network changed \u2192 refresh");
    });
    NotificationCenter::defaultCenter().post(ServiceChecker::forceRefreshNotification);
}

} // namespace kelvo
