#include "platform/Dispatch.h"

#include <asio/post.hpp>

#include <pthread.h>

namespace kelvo {

SerialQueue::SerialQueue(std::string label)
    : m_context(std::make_shared<asio::io_context>(1)), m_guard(asio::make_work_guard(*m_context))
{
    // The kernel keeps at most 15 characters of a thread name.
    m_thread = std::thread([context = m_context, name = label.substr(0, 15)] {
        pthread_setname_np(pthread_self(), name.c_str());
        context->run();
    });
}

SerialQueue::~SerialQueue()
{
    m_guard.reset();
    m_context->stop();
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // Destroyed by its own work: the thread keeps the context alive and ends after this item.
        m_thread.detach();
    } else if (m_thread.joinable()) {
        m_thread.join();
    }
}

void SerialQueue::async(Work work)
{
    asio::post(*m_context, std::move(work));
}

WorkItem::WorkItem(Work work) : m_work(std::move(work)) {}

void WorkItem::cancel()
{
    Work released;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        released = std::move(m_work);
    }
}

bool WorkItem::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

void WorkItem::perform()
{
    Work work;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled)
            return;
        work = std::move(m_work);
        m_work = nullptr;
    }
    if (work)
        work();
}

void asyncAfter(SerialQueue& queue, Clock::time_point deadline, std::shared_ptr<WorkItem> item)
{
    auto timer = std::make_shared<asio::steady_timer>(queue.context(), deadline);
    timer->async_wait([timer, item = std::move(item)](const std::error_code& error) {
        if (!error)
            item->perform();
    });
}

std::shared_ptr<TimerSource> TimerSource::create(SerialQueue& queue)
{
    return std::shared_ptr<TimerSource>(new TimerSource(queue));
}

TimerSource::TimerSource(SerialQueue& queue) : m_queue(queue), m_timer(queue.context()) {}

TimerSource::~TimerSource()
{
    std::lock_guard lock(m_mutex);
    m_cancelled = true;
    m_timer.cancel();
}

void TimerSource::setEventHandler(Work handler)
{
    std::lock_guard lock(m_mutex);
    if (!m_cancelled)
        m_handler = std::move(handler);
}

void TimerSource::schedule(Clock::time_point first, Clock::duration interval)
{
    std::lock_guard lock(m_mutex);
    m_next = first;
    m_interval = interval;
    if (m_resumed && !m_cancelled)
        arm(m_next);
}

void TimerSource::resume()
{
    std::lock_guard lock(m_mutex);
    if (m_resumed || m_cancelled)
        return;
    m_resumed = true;
    if (m_next > Clock::now()) {
        arm(m_next);
        return;
    }
    // Already due: the event goes to the queue now, and a cancel that follows does not recall it.
    if (m_handler)
        m_queue.async(m_handler);
    advance(m_next);
}

void TimerSource::cancel()
{
    Work released;
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_timer.cancel();
        released = std::move(m_handler);
        m_handler = nullptr;
    }
}

bool TimerSource::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

// Called with m_mutex held; the timer object is only touched under it.
void TimerSource::arm(Clock::time_point deadline)
{
    m_timer.expires_at(deadline);
    m_timer.async_wait([weak = weak_from_this(), deadline](const std::error_code& error) {
        if (error)
            return;
        auto self = weak.lock();
        if (!self)
            return;
        Work handler;
        {
            std::lock_guard lock(self->m_mutex);
            // A re-schedule or a cancel may have come after this wait completed.
            if (self->m_cancelled || self->m_next != deadline)
                return;
            self->advance(deadline);
            handler = self->m_handler;
        }
        if (handler)
            handler();
    });
}

// Called with m_mutex held: arms the repeat after the event due at deadline, if there is one.
void TimerSource::advance(Clock::time_point deadline)
{
    if (m_interval <= Clock::duration::zero())
        return;
    // Missed repeats are not made up: the next one is at least one interval from now.
    const auto now = Clock::now();
    m_next = deadline + m_interval;
    if (m_next <= now)
        m_next = now + m_interval;
    arm(m_next);
}

std::shared_ptr<DispatchGroup> DispatchGroup::create()
{
    return std::shared_ptr<DispatchGroup>(new DispatchGroup());
}

void DispatchGroup::enter()
{
    std::lock_guard lock(m_mutex);
    ++m_count;
}

void DispatchGroup::leave()
{
    {
        std::lock_guard lock(m_mutex);
        // An unmatched leave is ignored rather than letting the count go below zero.
        if (m_count == 0 || --m_count > 0)
            return;
    }
    fire();
}

void DispatchGroup::notify(DispatchQueue& queue, Work work)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting.emplace_back(&queue, std::move(work));
        if (m_count > 0)
            return;
    }
    fire();
}

void DispatchGroup::fire()
{
    std::vector<std::pair<DispatchQueue*, Work>> waiting;
    {
        std::lock_guard lock(m_mutex);
        if (m_count > 0)
            return;
        waiting.swap(m_waiting);
    }
    for (auto& [queue, work] : waiting)
        queue->async(std::move(work));
}

} // namespace kelvo
