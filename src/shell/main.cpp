#include "base/Debug.h"
#include "platform/qt/QtMainQueue.h"
#include "shell/AppDelegate.h"
#include "shell/DisplayEnvironment.h"
#include "windows/ProgramIcon.h"

#include <QApplication>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// Lives for the whole process; the application object does not own it. A raw pointer, so
// that an exit() from inside the loop (Qt's, when the X server goes away) does not tear the
// windows down against a dead connection.
kelvo::AppDelegate* appDelegate = nullptr;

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
    using kelvo::DisplayEnvironment;
    switch (DisplayEnvironment::choose()) {
    case DisplayEnvironment::Choice::none:
        // Qt would abort with a longer story; one line says what is missing.
        std::fprintf(stderr, "%.*s\n", int(DisplayEnvironment::noDisplayMessage.size()),
                     DisplayEnvironment::noDisplayMessage.data());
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

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvostatus"));
    QApplication::setDesktopFileName(QStringLiteral("kelvostatus"));
    QApplication::setWindowIcon(kelvo::programIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    kelvo::QtMainQueue mainQueue;

    appDelegate = new kelvo::AppDelegate;
    kelvo::dlog([] { return std::string("Process started. Setting application delegate and running app loop…"); });
    QTimer::singleShot(0, appDelegate, &kelvo::AppDelegate::applicationDidFinishLaunching);

    app.exec();
    // The program ends here: the controllers go while the application object still exists,
    // and the checker's queue is stopped before the main queue stops taking work.
    delete appDelegate;
    appDelegate = nullptr;
    return 0;
}
