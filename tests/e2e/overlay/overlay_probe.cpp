// The overlay on a real desktop, with a checker on loopback endpoints: the service and the
// quokka node answer, the pi node and the local cluster refuse. A plain window painted in a
// known colour lies beneath the strip and reports the clicks it gets. Commands arrive one per
// line on standard input; answers and events go to standard output as "probe: ..." lines.
//   overlay_probe [--strip-only]     (--strip-only: no window beneath, for the benchmark)

#include "base/Config.h"
#include "base/Notifications.h"
#include "monitoring/ServiceChecker.h"
#include "overlay/MarqueeView.h"
#include "overlay/OverlayWindowController.h"
#include "overlay/StatusView.h"
#include "overlay/TrafficLight.h"
#include "overlay/TransparentContainerView.h"
#include "overlay/wayland/LayerShellStrip.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/x11/FullScreenWatch.h"
#include "shell/StripSurfaceFactory.h"
#include "support/ClosedPort.h"
#include "support/ReadyListener.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QToolTip>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// std::endl flushes every line, so a script reading through a pipe sees an answer at once and not
// when a buffer fills up.
void say(const std::string& line)
{
    std::cout << "probe: " << line << std::endl;
}

std::string rectText(const QRect& r)
{
    return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) + " " +
           std::to_string(r.height());
}

// From the top-level's geometry: a strip on a layer surface has no native window of its own to ask.
QRect globalRect(const QWidget* widget)
{
    const QWidget* top = widget->window();
    // The widget's corner is taken relative to its top-level and then shifted by the top-level's
    // own position: a lamp at (10, 4) in a strip at (100, 20) is reported at 110 24.
    return QRect(widget->mapTo(top, QPoint(0, 0)) + top->geometry().topLeft(), widget->size());
}

// Shows whether a click passed through the strip: a press that the strip keeps for itself produces
// no beneath-click line.
class Beneath : public QWidget
{
public:
    Beneath() : QWidget(nullptr, Qt::FramelessWindowHint) { setWindowTitle("beneath"); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 220, 240)); }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Global coordinates, as in the rectangles of a report, so that a script can compare the
        // two.
        const QPoint p = event->globalPosition().toPoint();
        say("beneath-click " + std::to_string(p.x()) + " " + std::to_string(p.y()));
    }
};

// Config is loaded from files, so the ports take a detour through a temporary one, with the
// process id in its name to keep probes running side by side apart. It is passed as the resource
// layer with no user file, which keeps the user's own settings out of the run.
kelvo::Config loopbackConfig(std::uint16_t svc, std::uint16_t quokka, std::uint16_t pi, std::uint16_t local)
{
    const auto file =
        std::filesystem::temp_directory_path() / ("kelvo-probe-" + std::to_string(getpid()) + ".properties");
    {
        // The block around the stream closes it, and so writes everything out, before the file is
        // loaded.
        std::ofstream out(file);
        out << "svc.host=127.0.0.1\nsvc.port=" << svc << "\nk3s.quokka.host=127.0.0.1\nk3s.quokka.port=" << quokka
            << "\nk3s.pi.host=127.0.0.1\nk3s.pi.port=" << pi << "\nk3d.local.host=127.0.0.1\nk3d.local.port=" << local
            << "\n";
    }
    kelvo::Config config = kelvo::Config::load(file, std::nullopt);
    std::filesystem::remove(file);
    return config;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Work for the main queue is posted to the application object and runs on its thread from the
    // event loop. Because the connection is queued, it does not run inside the caller even when
    // that is already the main thread, and nothing runs before exec().
    kelvo::MainQueue::shared().setBackend(
        [](kelvo::Work work) { QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection); });

    kelvo::test::ReadyListener svc;
    kelvo::test::ReadyListener quokka;
    kelvo::test::ClosedPort pi;
    kelvo::test::ClosedPort local;
    const kelvo::Config config = loopbackConfig(svc.port(), quokka.port(), pi.port(), local.port());
    kelvo::ServiceChecker::Environment environment;
    // Only the address is handed over, so config has to outlive the checker; it is declared
    // earlier and therefore destroyed later.
    environment.config = &config;
    auto checker = kelvo::ServiceChecker::create(environment);

    // The benchmark measures the strip alone.
    const bool withBeneath = !(argc > 1 && std::string(argv[1]) == "--strip-only");
    Beneath beneath;
    if (withBeneath) {
        // The lowest 300 pixels of the available area stay uncovered: with a height of 1040 the
        // window is 740 high.
        beneath.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().adjusted(0, 0, 0, -300));
        beneath.show();
    }

    kelvo::OverlayWindowController controller(checker, &kelvo::createStripSurface);
    kelvo::StatusView* strip = controller.statusView();

    auto toggles = kelvo::NotificationCenter::defaultCenter().addObserver(
        kelvo::toggleModeNotification, nullptr, [](const kelvo::Notification&) { say("toggleMode"); });
    auto rounds = kelvo::NotificationCenter::defaultCenter().addObserver(
        kelvo::ServiceChecker::statusDidChangeNotification, checker.get(),
        [](const kelvo::Notification&) { say("round"); });

    // What the application does on screen changes while the strip is shown.
    QScreen* screen = QGuiApplication::primaryScreen();
    // Four sources lead to the same recomputation: two signals of the primary screen, the
    // controller's own screenChanged and the full-screen watch. Passing the controller as context
    // ends the signal connections with it.
    QObject::connect(screen, &QScreen::availableGeometryChanged, &controller,
                     [&] { controller.recomputeFrameAndVisibility(); });
    QObject::connect(screen, &QScreen::geometryChanged, &controller, [&] { controller.recomputeFrameAndVisibility(); });
    QObject::connect(&controller, &kelvo::OverlayWindowController::screenChanged, &controller,
                     [&] { controller.recomputeFrameAndVisibility(); });
    // Declared after the controller that its callback refers to, so it is destroyed first and
    // cannot call into a dead object.
    kelvo::x11::FullScreenWatch fullScreen([&] { controller.recomputeFrameAndVisibility(); });

    auto report = [&] {
        // winId() creates the native window if there is none yet, so asking for a report can
        // itself have that effect.
        say("window " + std::to_string(controller.window()->winId()));
        say("state visible=" + std::to_string(controller.isVisible()) +
            " ignores=" + std::to_string(controller.surface().ignoresMouseEvents()) +
            " opaque=" + std::to_string(controller.containerView()->opaqueBackdrop()) +
            " blit=" + std::to_string(strip->marquee()->isBlitting()));
        say("frame " + rectText(controller.window()->geometry()));
        say("button " + rectText(globalRect(strip->maximizeButton())));
        say("lamp1 " + rectText(globalRect(strip->light1())));
        say("marquee " + rectText(globalRect(strip->marquee())));
        // The plate is only a part of the container and is given in the container's coordinates,
        // so globalRect(), which covers a whole widget, does not fit; its corner is mapped by the
        // same steps instead.
        const QRect plate = controller.containerView()->plateRect();
        const QWidget* top = controller.window();
        say("plate " +
            rectText(QRect(controller.containerView()->mapTo(top, plate.topLeft()) + top->geometry().topLeft(),
                           plate.size())));
    };

    // Commands are handled on the main thread between other events, so they may touch widgets
    // directly. Each activation takes one line, and a script should wait for its "done" before it
    // sends the next.
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            // At end of input the descriptor stays readable and the notifier would fire again and
            // again. Closing standard input thus ends the probe just as quit does.
            commands.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        if (line == "report")
            report();
        else if (line == "hide")
            controller.hideOverlay();
        else if (line == "show")
            controller.showIfMenuBarVisible();
        else if (line == "force")
            controller.showOverlayNow();
        else if (line.rfind("stamp ", 0) == 0) // a timestamp of another length, as after a clock change
            strip->timestampLabel()->setText(QString::fromStdString(line.substr(6)));
        else if (line == "layer") {
            // The cast gives null when the strip runs on another kind of surface, and the answer
            // is then "layer none" instead of counters.
            auto* layer = dynamic_cast<kelvo::LayerShellStrip*>(&controller.surface());
            if (!layer)
                say("layer none");
            else
                say("layer shown=" + std::to_string(layer->hasSurface()) +
                    " tip=" + std::to_string(layer->isToolTipShown()) +
                    " lamp1=" + std::to_string(layer->hoveredView() == strip->light1()) +
                    " inputs=" + std::to_string(layer->inputRects().size()) +
                    " commits=" + std::to_string(layer->commits()));
        } else if (line == "still 1" || line == "still 0") // the desktop's reduced-motion setting
            strip->setStillMarquee(line == "still 1");
        else if (line == "tooltip")
            say("tooltip visible=" + std::to_string(QToolTip::isVisible()) +
                " lamp1=" + std::to_string(QToolTip::text() == strip->light1()->toolTip() && QToolTip::isVisible()) +
                " text=" + QToolTip::text().simplified().toStdString());
        else if (line == "popup") {
            QWidget* popup = QApplication::activePopupWidget();
            say(std::string("popup ") +
                (popup ? std::to_string(popup->actions().size()) + " " + popup->actions().value(0)->text().toStdString()
                       : std::string("none")));
        } else if (line == "quit")
            QCoreApplication::quit();
        // Follows every line that was read, an unknown command included. It comes after quit too,
        // since QCoreApplication::quit() only tells the event loop to end and returns.
        say("done " + line);
    });

    // Started once the observers and the command reader are in place, so that the first round is
    // reported as well.
    checker->start(30);
    say("ready");
    return app.exec();
}
