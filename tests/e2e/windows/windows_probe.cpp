// Shows the splash, the application window and the tray item against loopback endpoints and
// reports on standard output what an end-to-end script needs: window ids, the tray icon's
// place, every callback and every menu that opens.

#include "base/Config.h"
#include "platform/qt/QtMainQueue.h"
#include "support/ClosedPort.h"
#include "support/ReadyListener.h"
#include "windows/MainWindowController.h"
#include "windows/SplashTipWindowController.h"
#include "windows/StatusItemController.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Reports each menu as it opens: "menu Title|First|Second|---|…".
class MenuReporter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                QStringList parts{menu->title()};
                for (QAction* action : menu->actions())
                    parts << (action->isSeparator() ? QStringLiteral("---") : action->text());
                say(QStringLiteral("menu ") + parts.join('|'));
            }
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    kelvo::QtMainQueue mainQueue;

    kelvo::test::ReadyListener ready;
    kelvo::test::ClosedPort closed;
    const auto properties =
        std::filesystem::temp_directory_path() / ("kelvo-windows-probe-" + std::to_string(::getpid()) + ".properties");
    std::ofstream(properties) << "svc.host=127.0.0.1\nsvc.port=" << ready.port()
                              << "\nk3s.quokka.host=127.0.0.1\nk3s.quokka.port=" << ready.port()
                              << "\nk3s.pi.host=localhost\nk3s.pi.port=" << closed.port()
                              << "\nk3d.local.host=localhost\nk3d.local.port=" << closed.port() << "\n";
    const kelvo::Config config = kelvo::Config::load(properties, std::nullopt);
    std::filesystem::remove(properties);

    kelvo::ServiceChecker::Environment environment;
    environment.config = &config;
    auto checker = kelvo::ServiceChecker::create(std::move(environment));

    MenuReporter menus;
    app.installEventFilter(&menus);

    kelvo::SplashTipWindowController splash;
    splash.show();

    // "_" takes the window away and brings it back, as two mode switches would; a left click
    // on the tray item shows it, as in application-window mode.
    std::unique_ptr<kelvo::MainWindowController> window;
    window = std::make_unique<kelvo::MainWindowController>(
        checker, kelvo::MainWindowController::Actions{[] { say("onRefresh"); },
                                                      [&] {
                                                          say("onMinimizeToStatusBar");
                                                          window->hide();
                                                          QTimer::singleShot(500, [&] { window->show(); });
                                                      },
                                                      {}});
    // "Hide Status Bar Icon" removes the item and puts a fresh one back half a second later.
    QTimer trayWatch;
    std::unique_ptr<kelvo::StatusItemController> item;
    item = std::make_unique<kelvo::StatusItemController>(
        kelvo::StatusItemController::Actions{[&] {
                                                 say("onLeftClick");
                                                 window->show();
                                             },
                                             [&] {
                                                 say("onToggleStatusBar");
                                                 item->hideStatusItem();
                                                 QTimer::singleShot(500, [&] {
                                                     item->showStatusItem();
                                                     trayWatch.start(100);
                                                 });
                                             },
                                             [] { say("onToggleAppWindow"); }, [] { say("onRefresh"); },
                                             [&app] {
                                                 say("onQuit");
                                                 app.quit();
                                             }});
    window->show();
    item->setState(item->isVisible(), window->isVisible());
    checker->start(30.0);

    say(QStringLiteral("window %1").arg(window->window()->winId()));
    say(QStringLiteral("splash %1").arg(splash.window()->winId()));

    // The tray's own window appears once the tray has embedded the icon.
    QObject::connect(&trayWatch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0 && widget->isVisible()) {
                const QRect r(widget->mapToGlobal(QPoint(0, 0)), widget->size());
                say(QStringLiteral("tray %1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
                trayWatch.stop();
            }
        }
    });
    trayWatch.start(100);
    return app.exec();
}
