#pragma once

// In-process notifications: names, an optional sender filter, synchronous delivery on the
// posting thread. An observer keeps the Observation it was given; destroying it ends the
// registration, and no call reaches the observer afterwards.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

struct Notification
{
    std::string name;
    const void* object = nullptr;
};

class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;
    struct Entry;

    // Ends its registration when destroyed; waits for a delivery under way on another thread.
    class Observation
    {
    public:
        Observation() = default;
        explicit Observation(std::shared_ptr<Entry> entry);
        Observation(Observation&&) noexcept = default;
        Observation& operator=(Observation&& other) noexcept;
        ~Observation();
        void reset();
        explicit operator bool() const { return m_entry != nullptr; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    static NotificationCenter& defaultCenter();

    // object null: every sender; otherwise only posts with that same object.
    [[nodiscard]] Observation addObserver(std::string_view name, const void* object, Handler handler);
    void post(std::string_view name, const void* object = nullptr);

private:
    std::mutex m_mutex;
    std::vector<std::weak_ptr<Entry>> m_entries;
};

} // namespace kelvo
