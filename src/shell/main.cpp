#include "base/Debug.h"
#include "platform/dbus/InstanceBus.h"
#include "platform/dbus/InstanceService.h"
#include "platform/dbus/SessionBus.h"
#include "platform/dbus/StatusPublisher.h"
#include "platform/qt/QtMainQueue.h"
#include "platform/qt/TerminationSignals.h"
#include "shell/AppDelegate.h"
#include "shell/CommandLine.h"
#include "shell/DisplayEnvironment.h"
#include "shell/RunningInstance.h"
#include "windows/PngIconStyle.h"
#include "windows/ProgramIcon.h"

#include <QApplication>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// Started with standard input, output or error closed, the first socket opened would take
// that number, and log lines would go into it.
void holdStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    holdStandardDescriptors();
    using kelvo::CommandLine;
    const CommandLine::Parsed options = CommandLine::parse(argc, argv);
    switch (options.action) {
    case CommandLine::Action::help:
        std::fputs(CommandLine::helpText().c_str(), stdout);
        return 0;
    case CommandLine::Action::version:
        std::fputs(CommandLine::versionText().c_str(), stdout);
        return 0;
    case CommandLine::Action::error:
        std::fprintf(stderr, "%s\n", options.message.c_str());
        return CommandLine::usageError;
    case CommandLine::Action::toggle:
        return kelvo::RunningInstance::toggle(argc, argv);
    case CommandLine::Action::status:
        return kelvo::RunningInstance::status(argc, argv, options.format, options.watch);
    case CommandLine::Action::run:
        break;
    }

    using kelvo::DisplayEnvironment;
    const DisplayEnvironment::Decision display = DisplayEnvironment::decide();
    switch (display.choice) {
    case DisplayEnvironment::Choice::none:
        // Qt would abort with a longer story; one line says what is missing.
        std::fprintf(stderr, "%s\n", display.message.c_str());
        return 1;
    case DisplayEnvironment::Choice::xcb:
        qputenv("QT_QPA_PLATFORM", "xcb");
        break;
    case DisplayEnvironment::Choice::wayland:
        qputenv("QT_QPA_PLATFORM", "wayland");
        break;
    case DisplayEnvironment::Choice::userChoice:
        break;
    }

    // Pictures (the splash's frames, the marquee's strip) are large and short-lived. With the
    // threshold fixed, each gets a mapping of its own that goes back to the system when freed;
    // otherwise glibc raises the threshold after the first and keeps the later ones in the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);

    // Before the application object, whose own users of the bus would wait for a silent one.
    kelvo::dbus::sessionBusSilent();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvostatus"));
    // The desktop entry is named after the application id: Wayland compositors and panels find
    // the entry (and its icon) by it.
    QApplication::setDesktopFileName(QString::fromLatin1(kelvo::dbus::instanceServiceName));
    kelvo::PngIconStyle::install();
    QApplication::setWindowIcon(kelvo::programIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    kelvo::QtMainQueue mainQueue;
    const kelvo::TerminationSignals terminationSignals;

    // Before any window: a second start in this session only hands over to the first.
    kelvo::dbus::InstanceService instance;
    auto* statusPublisher = new kelvo::dbus::StatusPublisher(&instance);
    if (const std::optional<int> status = kelvo::RunningInstance::claimOrHandOver(instance))
        return *status;

    // A local of main: an exit() from inside the loop (Qt's, when the X server goes away) does
    // not tear the windows down against a dead connection. Otherwise the controllers go when
    // the loop ends, while the application object still exists, and the checker's queue is
    // stopped before the main queue stops taking work.
    kelvo::AppDelegate delegate(&instance);
    delegate.publishStatusTo(statusPublisher);
    kelvo::dlog([] { return std::string("Process started. Setting application delegate and running app loop…"); });
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });

    app.exec();
    return 0;
}
