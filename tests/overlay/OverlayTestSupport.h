#pragma once

#include "base/Config.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::test {

// Runs the event loop until the condition holds or a generous deadline passes.
template <typename Condition> bool processEventsUntil(Condition condition, int deadlineMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > deadlineMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline void processEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The diagnostic messages written to standard output while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    // The messages without prefix and timestamp, in order; the checker's and probe's own are left out.
    std::vector<std::string> messages();

private:
    int m_saved = -1;
    std::FILE* m_file = nullptr;
};

// A configuration with these endpoints, read through the properties file path.
Config configWith(const std::string& svcHost, std::int64_t svcPort, const std::string& quokkaHost,
                  std::int64_t quokkaPort, const std::string& piHost, std::int64_t piPort, const std::string& localHost,
                  std::int64_t localPort);

} // namespace kelvo::test
