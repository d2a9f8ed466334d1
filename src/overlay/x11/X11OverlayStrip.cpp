/*
 * Shows the strip's content in an X11 window, places that window from the screen and panel
 * geometry, and keeps its input and bounding regions in step with the content. The requested frame
 * is stored whole, and place() turns it into a logical and a device rectangle after windowFrame
 * has picked the part to cover. Changes of the plate or the button lead to updateShapes, which
 * reads the views from inputViews. The plate variant overrides these hooks to narrow the window
 * and to add views to its input region.
 */
#include "overlay/x11/X11OverlayStrip.h"

#include "overlay/MarqueeView.h"
#include "overlay/StatusView.h"
#include "overlay/ToolkitScreen.h"
#include "overlay/TransparentContainerView.h"
#include "overlay/x11/OverlayWindow.h"
#include "overlay/x11/PointerToolTips.h"
#include "overlay/x11/ServerBlitter.h"
#include "platform/x11/CompositorWatch.h"
#include "platform/x11/DevicePixels.h"
#include "platform/x11/FullScreenWatch.h"
#include "platform/x11/WorkArea.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

#include <cmath>

namespace kelvo {

X11OverlayStrip::X11OverlayStrip(const StripContent& content)
    : m_content(content), m_window(std::make_unique<OverlayWindow>()),
      m_compositor(std::make_unique<x11::CompositorWatch>())
{
    m_window->setContentView(m_content.container);
    m_content.statusView->marquee()->setBlitter(std::make_unique<ServerBlitter>());
    m_tips = std::make_unique<PointerToolTips>(m_content.statusView);
    connect(m_compositor.get(), &x11::CompositorWatch::changed, this, &StripSurface::compositingChanged);
    connect(m_content.container, &TransparentContainerView::plateChanged, this, [this] { plateChanged(); });
    // The button's rectangle goes into the input region, so its moves, resizes and visibility
    // changes must be seen here.
    m_content.statusView->maximizeButton()->installEventFilter(this);
}

X11OverlayStrip::~X11OverlayStrip()
{
    // The members are destroyed after this body, the window among them. An event of the button
    // during that time would still come through the filter to updateShapes, which uses the window.
    m_tips.reset();
    m_content.statusView->maximizeButton()->removeEventFilter(this);
}

QWidget* X11OverlayStrip::window() const
{
    return m_window.get();
}

std::optional<ScreenGeometry> X11OverlayStrip::screenGeometry() const
{
    std::optional<ScreenGeometry> geometry = toolkitScreen::primary();
    if (!geometry)
        return geometry;
    // With several screens the toolkit leaves a work area that spans them out of each one's
    // available geometry: the panel on the primary comes from the struts over it, or from that
    // work area.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (const std::optional<QRect> monitor = x11::xineramaPrimary()) {
        // One toolkit screen over several monitors: the strip keeps to the primary one, below
        // the panels over it (struts and work area are in device pixels).
        const qreal ratio = screen->devicePixelRatio();
        // The monitor is in logical pixels and is scaled up to compare with the struts: at ratio
        // 1.5, 1280 x 720 becomes 1920 x 1080.
        const QRect device(QPoint(int(monitor->x() * ratio), int(monitor->y() * ratio)),
                           QSize(int(monitor->width() * ratio), int(monitor->height() * ratio)));
        const int panel = toolkitScreen::topPanelOn(device, x11::topStruts(), x11::workArea());
        // Rounded up so that the strip never overlaps the panel's last partial pixel: 41 device
        // pixels at ratio 1.5 are 27.3 logical ones and count as 28.
        geometry = toolkitScreen::monitor(*monitor, int(std::ceil(panel / ratio)));
    } else if (QGuiApplication::screens().size() > 1 && screen->availableGeometry() == screen->geometry() &&
        screen->devicePixelRatio() == 1) {
        // Reached only at ratio 1, where the struts' device pixels equal the screen's logical ones
        // and need no scaling.
        const int panel = toolkitScreen::topPanelOn(screen->geometry(), x11::topStruts(), x11::workArea());
        // The frame is based at the bottom left, so a smaller height lowers the top edge: 1080
        // with a panel of 30 leaves 1050.
        geometry->visibleFrame.height = geometry->frame.height - panel;
    }
    // A full-screen window hides the panel as a full-screen space hides the menu bar.
    geometry->fullScreen = x11::activeWindowIsFullScreen();
    return geometry;
}

void X11OverlayStrip::setFrame(const PlacementRect& frame)
{
    // Kept at full width, not as narrowed by windowFrame, so that place() can run again later with
    // another plate width.
    m_frame = frame;
    place();
}

void X11OverlayStrip::place()
{
    const PlacementRect qt = toolkitScreen::toToolkit(windowFrame(m_frame));
    // The panel's bottom edge in device pixels: the toolkit's work area is rounded to logical ones.
    const std::optional<QRect> workArea = x11::workArea();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a work area there is no panel edge to pass on, and without a primary screen the
    // origin is 0, 0.
    const QRect device = x11::deviceFrame(QRectF(qt.x, qt.y, qt.width, qt.height), m_window->devicePixelRatioF(),
                                          workArea ? std::optional<int>(workArea->y()) : std::nullopt,
                                          screen ? QPointF(screen->geometry().topLeft()) : QPointF());
    m_window->place(toolkitScreen::rounded(qt), device);
    m_window->update();
}

void X11OverlayStrip::show()
{
    m_window->show();
    m_window->raise();
    // The layout is settled now, not at the next event loop pass, because updateShapes reads the
    // views' positions and sizes right after it.
    m_content.container->layout()->activate();
    updateShapes();
    m_tips->setActive(true);
}

void X11OverlayStrip::hide()
{
    m_tips->setActive(false);
    m_window->hide();
}

bool X11OverlayStrip::isShown() const
{
    return m_window->isVisible();
}

bool X11OverlayStrip::ignoresMouseEvents() const
{
    return m_window->ignoresMouseEvents();
}

void X11OverlayStrip::setIgnoresMouseEvents(bool ignores)
{
    // The window keeps its input rectangles while it ignores the mouse, so they apply again as
    // soon as this is turned off.
    m_window->setIgnoresMouseEvents(ignores);
}

std::vector<QRect> X11OverlayStrip::inputRects() const
{
    return m_window->inputRects();
}

bool X11OverlayStrip::isCompositing() const
{
    return m_compositor->isActive();
}

QWidget* X11OverlayStrip::hoveredView() const
{
    return m_tips->hovered();
}

bool X11OverlayStrip::isToolTipShown() const
{
    return m_tips->isShown();
}

bool X11OverlayStrip::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        updateShapes();
        break;
    default:
        break;
    }
    // The event is only observed: the base class returns false, and the button still handles it.
    return QObject::eventFilter(watched, event);
}

void X11OverlayStrip::plateChanged()
{
    updateShapes();
}

void X11OverlayStrip::updateShapes()
{
    TransparentContainerView* container = m_content.container;
    std::vector<QRect> clickable;
    for (QWidget* view : inputViews()) {
        // Relative to the window, so the rectangles are also right while the window itself is
        // hidden. If no view is visible the list is empty and the window takes no clicks.
        if (view->isVisibleTo(m_window.get()))
            clickable.emplace_back(view->mapTo(m_window.get(), QPoint(0, 0)), view->size());
    }
    m_window->setInputRects(std::move(clickable));
    // With an opaque backdrop the window is cut to the plate, in window coordinates; otherwise the
    // earlier cut is lifted and the whole window shows.
    if (container->opaqueBackdrop())
        m_window->setBoundingRects(std::vector<QRect>{
            QRect(container->mapTo(m_window.get(), container->plateRect().topLeft()), container->plateRect().size())});
    else
        m_window->setBoundingRects(std::nullopt);
}

std::vector<QWidget*> X11OverlayStrip::inputViews() const
{
    const QList<QAbstractButton*> buttons = m_content.container->findChildren<QAbstractButton*>();
    return {buttons.begin(), buttons.end()};
}

PlacementRect XwaylandPlateStrip::windowFrame(const PlacementRect& frame) const
{
    // The width comes from the plate's hint, which plateChanged also compares with the window's
    // width to see whether it must be placed again.
    return OverlayPlacement::centredPart(frame, content().container->plateWidthHint());
}

// A longer timestamp, say, widens the plate.
void XwaylandPlateStrip::plateChanged()
{
    // The shapes are refreshed even if the width stays the same, since the backdrop or the plate's
    // rectangle may have changed alone. The window is placed again only when shown and of another
    // width, say 400 against a hint of 430.
    X11OverlayStrip::plateChanged();
    if (isShown() && window()->width() != content().container->plateWidthHint())
        place();
}

std::vector<QWidget*> XwaylandPlateStrip::inputViews() const
{
    return content().statusView->pointerViews();
}

} // namespace kelvo
