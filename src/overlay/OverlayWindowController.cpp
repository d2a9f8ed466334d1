/*
 * Decides where the status strip sits and whether it is on screen, while a StripSurface made by
 * the caller's factory does the showing. A recompute turns the surface's screen geometry into a
 * placement, then either hides the strip or stores the frame and arms a zero-interval timer. For a
 * hidden strip, measuring, placing and showing wait until that timer fires, so a hide in the same
 * turn cancels them. A strip already shown is moved at once.
 */
#include "overlay/OverlayWindowController.h"

#include "base/Debug.h"
#include "monitoring/ServiceChecker.h"
#include "overlay/MarqueeView.h"
#include "overlay/StatusView.h"
#include "overlay/TransparentContainerView.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QMenu>

namespace kelvo {

OverlayWindowController::OverlayWindowController(std::shared_ptr<ServiceChecker> serviceChecker,
                                                 const SurfaceFactory& createSurface)
    : m_statusView(new StatusView), m_container(new TransparentContainerView)
{
    // Filled before the factory runs, so that the surface receives a container that already holds
    // the status view.
    m_container->setContent(m_statusView);
    // The surface's window owns the widgets from here on.
    m_surface = createSurface(StripContent{m_container, m_statusView});
    connect(m_surface.get(), &StripSurface::compositingChanged, this, &OverlayWindowController::setCompositing);
    connect(m_surface.get(), &StripSurface::screenChanged, this, &OverlayWindowController::screenChanged);
    // Applies the state the surface is in already; the connection above only brings later changes.
    setCompositing(m_surface->isCompositing());
    m_showSoon.setSingleShot(true);
    m_showSoon.setInterval(0);
    connect(&m_showSoon, &QTimer::timeout, this, [this] {
        placeOnSurface();
        m_surface->show();
    });
    connect(m_statusView, &StatusView::contextMenuRequested, this, &OverlayWindowController::showContextMenu);

    // Binding fills the lamps and texts at once, so the first placement below finds them ready.
    m_statusView->bindTo(std::move(serviceChecker));
    recomputeFrameAndVisibility();
}

OverlayWindowController::~OverlayWindowController()
{
    // The widgets go with the surface's window: m_container and m_statusView must not be used
    // after this line.
    m_surface.reset();
}

void OverlayWindowController::recomputeFrameAndVisibility()
{
    const OverlayPlacement placement =
        OverlayPlacement::compute(m_surface->screenGeometry(), OverlayPlacement::statusBarThickness);
    dlog([&] { return placement.message; });
    if (!placement.visible()) {
        hideOverlay();
        return;
    }
    // The frame is stored before the timer is armed, because placeOnSurface does nothing without
    // one.
    applyFrame(placement.frame);
    orderFront();
    dlog([] { return "Overlay window ordered front"; });
}

void OverlayWindowController::showIfMenuBarVisible()
{
    recomputeFrameAndVisibility();
}

void OverlayWindowController::showOverlayNow()
{
    const auto screen = m_surface->screenGeometry();
    // With no screen there is no frame to force; the strip stays as it was, shown or hidden.
    if (!screen)
        return;
    applyFrame(OverlayPlacement::forcedFrame(*screen, OverlayPlacement::statusBarThickness));
    orderFront();
    dlog([] { return "Overlay window forced visible at top of visible frame"; });
}

void OverlayWindowController::applyFrame(const PlacementRect& frame)
{
    m_frame = frame;
    if (m_surface->isShown())
        placeOnSurface();
}

void OverlayWindowController::placeOnSurface()
{
    if (!m_frame)
        return;
    // Measures the strip first, if it never was. A screen narrower than the plate: the plate
    // gives up width, its button stays on screen.
    m_statusView->fitWithin(static_cast<int>(m_frame->width) - 2 * TransparentContainerView::plateMargin);
    m_surface->setFrame(*m_frame);
}

void OverlayWindowController::hideOverlay()
{
    // Stopped first, or a show still pending would bring the strip back after this hide.
    m_showSoon.stop();
    m_surface->hide();
}

bool OverlayWindowController::isVisible() const
{
    return m_surface->isShown() || m_showSoon.isActive();
}

QWidget* OverlayWindowController::window() const
{
    return m_surface->window();
}

void OverlayWindowController::showContextMenu()
{
    // A strip whose show is still pending gets no menu, although isVisible already answers true
    // for it.
    if (!m_surface->isShown())
        return;
    const bool enabledMouse = m_surface->ignoresMouseEvents();
    if (enabledMouse) {
        dlog([] { return "Enabling mouse events for context menu interaction"; });
        m_surface->setIgnoresMouseEvents(false);
    }

    QMenu menu(QStringLiteral("KelvoStatus"));
    QAction* summary = menu.addAction(QString::fromStdString(m_statusView->aggregateStatusSummary()));
    summary->setEnabled(false);
    menu.addSeparator();
    QAction* refresh = menu.addAction(QString::fromUtf8(stripMenuRefreshTitle));
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(refresh, &QAction::triggered, this, &OverlayWindowController::refreshNow);
    menu.addSeparator();
    QAction* quitAction = menu.addAction(QString::fromUtf8(stripMenuQuitTitle));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction, &QAction::triggered, this, &OverlayWindowController::quit);

    // Its top-left corner at the middle of the overlay's bottom edge.
    const QRect frame = m_surface->geometry();
    // exec runs its own event loop until the menu closes, so the menu can live on the stack and
    // click-through is restored only afterwards. A strip at x 0, y 30, 1920 wide and 28 high puts
    // the corner at (960, 58).
    menu.exec(QPoint(frame.x() + frame.width() / 2, frame.y() + frame.height()));

    if (enabledMouse) {
        dlog([] { return "Restoring click-through after context menu"; });
        m_surface->setIgnoresMouseEvents(true);
    }
}

void OverlayWindowController::orderFront()
{
    // Starting again before the timer fires only restarts it, so several calls in one turn end in
    // a single show.
    m_showSoon.start();
    m_surface->setIgnoresMouseEvents(false);
}

void OverlayWindowController::setCompositing(bool active)
{
    // The container is switched first, since the marquee paints all of its own pixels and needs
    // the plate's resulting colour.
    m_container->setOpaqueBackdrop(!active);
    m_statusView->marquee()->setBackdrop(m_container->plateColor());
}

void OverlayWindowController::refreshNow()
{
    NotificationCenter::defaultCenter().post(ServiceChecker::forceRefreshNotification);
}

void OverlayWindowController::quit()
{
    dlog([] { return "Quit requested via context menu; terminating app"; });
    QCoreApplication::quit();
}

} // namespace kelvo
