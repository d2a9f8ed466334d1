#pragma once

#include "platform/Dispatch.h"

#include <future>
#include <thread>

namespace kelvo::test {

// The thread that runs the queue's work: a test compares a handler's thread with it.
inline std::thread::id queueThread(SerialQueue& queue)
{
    std::promise<std::thread::id> id;
    queue.async([&id] { id.set_value(std::this_thread::get_id()); });
    return id.get_future().get();
}

} // namespace kelvo::test
