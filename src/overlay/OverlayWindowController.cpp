#include "overlay/OverlayWindowController.h"

#include "base/Debug.h"
#include "monitoring/ServiceChecker.h"
#include "overlay/HoverToolTip.h"
#include "overlay/LayerShellStrip.h"
#include "overlay/MarqueeView.h"
#include "overlay/OverlayWindow.h"
#include "overlay/StatusView.h"
#include "overlay/TransparentContainerView.h"
#include "platform/NotificationCenter.h"
#include "platform/x11/CompositorWatch.h"
#include "platform/x11/DevicePixels.h"
#include "platform/x11/FullScreenWatch.h"
#include "platform/x11/WorkArea.h"
#include "platform/x11/XcbConnection.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QScreen>

#include <cmath>

namespace kelvo {

namespace {

PlacementRect toPlacement(const QRect& r)
{
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

// The primary screen's bottom edge in the toolkit's top-left coordinates.
double referenceBottom()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? double(screen->geometry().y() + screen->geometry().height()) : 0.0;
}

} // namespace

OverlayWindowController::OverlayWindowController(std::shared_ptr<ServiceChecker> serviceChecker)
    : m_statusView(new StatusView), m_window(std::make_unique<OverlayWindow>()),
      m_container(new TransparentContainerView)
{
    m_container->setContent(m_statusView);
    m_window->setContentView(m_container);
    m_layerStrip = LayerShellStrip::create(m_window.get(), m_statusView);
    dlog([this] {
        return m_layerStrip ? "Overlay strip: layer surface of the compositor (top layer, below the panels)"
                            : "Overlay strip: X11 override-redirect window";
    });
    // Beside a Wayland compositor the pointer is routed by the X window's whole rectangle (the
    // input region counts only until the window's next repaint), so it covers only the plate.
    // The layer surface's canvas keeps the full width: the compositor honours its input region.
    m_plateOnly = !m_layerStrip && x11::isXwayland();
    if (m_layerStrip) {
        // A Wayland compositor always composites.
        setCompositing(true);
        connect(m_layerStrip.get(), &LayerShellStrip::screenChanged, this, &OverlayWindowController::screenChanged);
    } else {
        m_compositor = std::make_unique<x11::CompositorWatch>();
        connect(m_compositor.get(), &x11::CompositorWatch::changed, this, &OverlayWindowController::setCompositing);
        setCompositing(m_compositor->isActive());
    }
    connect(m_container, &TransparentContainerView::plateChanged, this, &OverlayWindowController::updateShapes);
    connect(m_container, &TransparentContainerView::plateChanged, this, &OverlayWindowController::followPlateWidth);
    m_statusView->maximizeButton()->installEventFilter(this);
    connect(m_statusView, &StatusView::contextMenuRequested, this, &OverlayWindowController::showContextMenu);
    m_hoverToolTip = std::make_unique<HoverToolTip>(m_statusView);

    m_statusView->bindTo(std::move(serviceChecker));
    recomputeFrameAndVisibility();
}

OverlayWindowController::~OverlayWindowController()
{
    m_layerStrip.reset();
    m_hoverToolTip.reset();
    m_statusView->maximizeButton()->removeEventFilter(this);
}

std::optional<ScreenGeometry> OverlayWindowController::screenGeometry() const
{
    return m_layerStrip ? m_layerStrip->screenGeometry() : mainScreenGeometry();
}

std::optional<ScreenGeometry> OverlayWindowController::mainScreenGeometry()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    const double bottom = referenceBottom();
    ScreenGeometry geometry{OverlayPlacement::flipped(toPlacement(screen->geometry()), bottom),
                            OverlayPlacement::flipped(toPlacement(screen->availableGeometry()), bottom)};
    // A full-screen window hides the panel as a full-screen space hides the menu bar.
    if (x11::activeWindowIsFullScreen())
        geometry.visibleFrame = geometry.frame;
    return geometry;
}

void OverlayWindowController::recomputeFrameAndVisibility()
{
    const OverlayPlacement placement =
        OverlayPlacement::compute(screenGeometry(), OverlayPlacement::statusBarThickness);
    dlog([&] { return placement.message; });
    if (!placement.visible()) {
        orderOut();
        return;
    }
    applyFrame(placement.frame);
    orderFront();
    m_window->setIgnoresMouseEvents(false);
    dlog([] { return "Overlay window ordered front"; });
}

void OverlayWindowController::showIfMenuBarVisible()
{
    recomputeFrameAndVisibility();
}

void OverlayWindowController::showOverlayNow()
{
    const auto screen = screenGeometry();
    if (!screen)
        return;
    applyFrame(OverlayPlacement::forcedFrame(*screen, OverlayPlacement::statusBarThickness));
    orderFront();
    m_window->setIgnoresMouseEvents(false);
    dlog([] { return "Overlay window forced visible at top of visible frame"; });
}

void OverlayWindowController::hideOverlay()
{
    orderOut();
}

bool OverlayWindowController::isVisible() const
{
    return m_window->isVisible();
}

QWidget* OverlayWindowController::window() const
{
    return m_window.get();
}

void OverlayWindowController::showContextMenu()
{
    if (!m_window || !m_window->isVisible())
        return;
    const bool enabledMouse = m_window->ignoresMouseEvents();
    if (enabledMouse) {
        dlog([] { return "Enabling mouse events for context menu interaction"; });
        m_window->setIgnoresMouseEvents(false);
    }

    QMenu menu(QStringLiteral("KelvoStatus"));
    QAction* summary = menu.addAction(QString::fromStdString(m_statusView->aggregateStatusSummary()));
    summary->setEnabled(false);
    menu.addSeparator();
    QAction* refresh = menu.addAction(QStringLiteral("Refresh Now"));
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(refresh, &QAction::triggered, this, &OverlayWindowController::refreshNow);
    menu.addSeparator();
    QAction* quitAction = menu.addAction(QStringLiteral("Quit KelvoStatus"));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction, &QAction::triggered, this, &OverlayWindowController::quit);

    // Its top-left corner at the middle of the overlay's bottom edge.
    const QRect frame = m_window->geometry();
    menu.exec(QPoint(frame.x() + frame.width() / 2, frame.y() + frame.height()));

    if (enabledMouse) {
        dlog([] { return "Restoring click-through after context menu"; });
        m_window->setIgnoresMouseEvents(true);
    }
}

bool OverlayWindowController::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_statusView->maximizeButton())
            updateShapes();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void OverlayWindowController::applyFrame(const PlacementRect& frame)
{
    m_frame = frame;
    // A screen narrower than the plate: the plate gives up width, its button stays on screen.
    m_statusView->fitWithin(static_cast<int>(frame.width) - 2 * TransparentContainerView::plateMargin);
    const PlacementRect qt = OverlayPlacement::flipped(
        m_plateOnly ? OverlayPlacement::centredPart(frame, m_container->plateWidthHint()) : frame, referenceBottom());
    const QRect logical(int(std::lround(qt.x)), int(std::lround(qt.y)), int(std::lround(qt.width)),
                        int(std::lround(qt.height)));
    // The panel's bottom edge in device pixels: the toolkit's work area is rounded to logical ones.
    const std::optional<QRect> workArea = x11::workArea();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect device = x11::deviceFrame(QRectF(qt.x, qt.y, qt.width, qt.height), m_window->devicePixelRatioF(),
                                          workArea ? std::optional<int>(workArea->y()) : std::nullopt,
                                          screen ? QPointF(screen->geometry().topLeft()) : QPointF());
    m_window->place(logical, device);
    m_window->update();
}

// A window that covers only the plate follows the strip's width (a longer timestamp, say).
void OverlayWindowController::followPlateWidth()
{
    if (m_plateOnly && m_window->isVisible() && m_window->width() != m_container->plateWidthHint())
        applyFrame(m_frame);
}

void OverlayWindowController::orderFront()
{
    m_window->show();
    m_window->raise();
    m_container->layout()->activate();
    if (m_layerStrip) {
        m_layerStrip->show();
        return;
    }
    updateShapes();
    m_hoverToolTip->setActive(true);
}

void OverlayWindowController::orderOut()
{
    m_hoverToolTip->setActive(false);
    m_window->hide();
    if (m_layerStrip)
        m_layerStrip->hide();
}

void OverlayWindowController::setCompositing(bool active)
{
    m_container->setOpaqueBackdrop(!active);
    m_statusView->marquee()->setBackdrop(m_container->plateColor());
    updateShapes();
}

void OverlayWindowController::updateShapes()
{
    std::vector<QRect> clickable;
    for (QAbstractButton* button : m_container->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(m_window.get()))
            clickable.emplace_back(button->mapTo(m_window.get(), QPoint(0, 0)), button->size());
    }
    m_window->setInputRects(std::move(clickable));
    if (m_container->opaqueBackdrop())
        m_window->setBoundingRects(std::vector<QRect>{QRect(
            m_container->mapTo(m_window.get(), m_container->plateRect().topLeft()), m_container->plateRect().size())});
    else
        m_window->setBoundingRects(std::nullopt);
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
