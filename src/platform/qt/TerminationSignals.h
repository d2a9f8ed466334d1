#pragma once

// SIGTERM, SIGINT and SIGHUP end the event loop instead of the process, so that the program
// ends as usual: the bus name and the key grab are let go, and the exit status is 0. The
// handler only writes the signal's number into a pipe that the loop watches. A signal that
// was ignored at start stays ignored.

#include <QObject>

class QSocketNotifier;

namespace kelvo {

class TerminationSignals final : public QObject
{
public:
    // Quits the application's event loop on any of the three; one per process.
    TerminationSignals();
    ~TerminationSignals() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kelvo
