#pragma once

#include "platform/Dispatch.h"

#include <condition_variable>
#include <deque>

namespace kelvo {

// The main (user interface) thread's queue. The program backs it with the GUI event loop;
// tests back it with their own loop. Work posted before a backend is installed is kept
// and handed over, in order, when one is. A backend only enqueues; it runs nothing inline.
class MainQueue final : public DispatchQueue
{
public:
    using Backend = std::function<void(Work)>;

    static MainQueue& shared();
    // Once it returns, the previous backend is no longer called.
    void setBackend(Backend backend);
    void async(Work work) override;

private:
    MainQueue() = default;
    std::mutex m_mutex;
    Backend m_backend;
    std::deque<Work> m_pending;
    bool m_flushing = false;
    int m_calls = 0; // backend calls under way
    std::condition_variable m_idle;
};

} // namespace kelvo
