#pragma once

// Backs MainQueue::shared() with Qt's event loop for as long as it lives: work posted from any
// thread runs on the application's thread. Once it is gone, late work is dropped, not run
// against a destroyed application.

namespace kelvo {

class QtMainQueue
{
public:
    // Needs the application object to exist.
    QtMainQueue();
    ~QtMainQueue();
    QtMainQueue(const QtMainQueue&) = delete;
    QtMainQueue& operator=(const QtMainQueue&) = delete;
};

} // namespace kelvo
