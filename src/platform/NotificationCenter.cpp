/*
 * Hands each posted notification to the matching handlers on the posting thread, and lets a
 * registration end while posts run on other threads. The center holds entries weakly and the
 * Observation owns them; a post takes strong references under the center's lock and delivers after
 * releasing it, so a handler may itself post, register or end a registration. Each entry has its
 * own mutex for its active flag and its list of delivering threads, which ending a registration
 * waits on.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace kelvo {

struct NotificationCenter::Entry
{
    std::string name;
    const void* object = nullptr;
    Handler handler;

    std::mutex mutex;
    std::condition_variable idle;
    bool active = true;
    // One element per delivery under way; a thread appears once per nested delivery.
    std::vector<std::thread::id> delivering;

    void deliver(const Notification& notification)
    {
        {
            std::lock_guard lock(mutex);
            if (!active)
                return;
            // Listed under the same lock as the check of active, so deactivate() either waits for
            // this delivery or prevents it.
            delivering.push_back(std::this_thread::get_id());
        }
        try {
            handler(notification);
        } catch (...) {
            // A thread left in the list by a throwing handler would make deactivate() on another
            // thread wait forever.
            finishDelivery();
            throw;
        }
        finishDelivery();
    }

    void finishDelivery()
    {
        std::lock_guard lock(mutex);
        // Removes one element only: an outer delivery on this thread stays counted until it ends
        // too.
        delivering.erase(std::find(delivering.begin(), delivering.end(), std::this_thread::get_id()));
        idle.notify_all();
    }

    void deactivate()
    {
        // Declared outside the locked block, so that whatever the handler captured is destroyed
        // with the mutex released.
        Handler released;
        {
            std::unique_lock lock(mutex);
            active = false;
            const auto self = std::this_thread::get_id();
            // Deliveries on other threads must end first; one on this thread is our own caller
            // (the handler ending its own registration) and cannot be waited for.
            idle.wait(lock, [&] {
                return std::all_of(delivering.begin(), delivering.end(), [&](auto id) { return id == self; });
            });
            // While this thread is still inside the handler, moving it away would pull it from
            // under its own call; it then goes with the entry.
            if (delivering.empty())
                released = std::move(handler);
        }
    }
};

NotificationCenter::Observation::Observation(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}

NotificationCenter::Observation& NotificationCenter::Observation::operator=(Observation&& other) noexcept
{
    if (this != &other) {
        reset();
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

NotificationCenter::Observation::~Observation()
{
    reset();
}

void NotificationCenter::Observation::reset()
{
    if (auto entry = std::move(m_entry))
        entry->deactivate();
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed, so that a post from another thread during exit() finds it whole.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Observation NotificationCenter::addObserver(std::string_view name, const void* object,
                                                                Handler handler)
{
    auto entry = std::make_shared<Entry>();
    entry->name = std::string(name);
    entry->object = object;
    entry->handler = std::move(handler);

    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [](const auto& weak) { return weak.expired(); });
    m_entries.push_back(entry);
    return Observation(std::move(entry));
}

void NotificationCenter::post(std::string_view name, const void* object)
{
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_entries, [](const auto& weak) { return weak.expired(); });
        for (const auto& weak : m_entries) {
            auto entry = weak.lock();
            if (entry && entry->name == name && (!entry->object || entry->object == object))
                targets.push_back(std::move(entry));
        }
    }
    const Notification notification{std::string(name), object};
    // An entry deactivated since the list was built skips its handler. An exception from a handler
    // leaves post(), and the entries after it get nothing.
    for (const auto& entry : targets)
        entry->deliver(notification);
}

} // namespace kelvo
