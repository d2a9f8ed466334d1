#include "overlay/x11/OverlayWindow.h"

#include "base/Debug.h"
#include "platform/x11/InputShape.h"
#include "platform/x11/WorkArea.h"

#include <QEvent>
#include <QVBoxLayout>

namespace kelvo {

OverlayWindow::OverlayWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    setMouseTracking(true);
    // Also its X window's name: until first shown the window has no place or size to tell it by.
    setWindowTitle(QStringLiteral("KelvoStatus status strip"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The native window exists from here on, so that it starts ignoring the mouse.
    winId();
    applyInputShape();
    dlog([] { return "OverlayWindow initialized (borderless, transparent, accepts mouse moved events)"; });
}

void OverlayWindow::setContentView(QWidget* content)
{
    m_content = content;
    layout()->addWidget(content);
}

void OverlayWindow::setIgnoresMouseEvents(bool ignores)
{
    m_ignoresMouseEvents = ignores;
    applyInputShape();
}

void OverlayWindow::setInputRects(std::vector<QRect> rects)
{
    m_inputRects = std::move(rects);
    applyInputShape();
}

void OverlayWindow::setBoundingRects(std::optional<std::vector<QRect>> rects)
{
    // Compares with the wanted outline, so repeated calls after each layout change cost nothing,
    // and asking for no outline on a fresh window sends no request.
    if (rects == m_boundingRects)
        return;
    m_boundingRects = std::move(rects);
    applyBoundingShape();
}

void OverlayWindow::place(const QRect& logical, const QRect& device)
{
    // The order matters: the logical rectangle can only approximate the device one. At a scale of
    // 1.5, for instance, a logical edge at 19 falls on 28.5, so the exact pixels are set last and
    // kept for setVisible().
    setGeometry(logical);
    m_deviceFrame = device;
    x11::setDeviceGeometry(this, m_deviceFrame);
}

bool OverlayWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WinIdChange) {
        // A new native window starts without our shapes.
        m_inputApplied = false;
        applyInputShape();
        applyBoundingShape();
    }
    return QWidget::event(event);
}

void OverlayWindow::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    // Showing configures the native window from the logical geometry again.
    if (visible)
        x11::setDeviceGeometry(this, m_deviceFrame);
}

void OverlayWindow::applyInputShape()
{
    // An empty list lets the pointer through everywhere. m_inputRects is left alone, so the same
    // parts take clicks again once the window stops ignoring the mouse.
    std::vector<QRect> wanted = m_ignoresMouseEvents ? std::vector<QRect>{} : m_inputRects;
    // Equal rectangles are skipped only if the last request succeeded on this native window. After
    // a failure, or after event() cleared the flag, the same list is sent again.
    if (m_inputApplied && wanted == m_appliedInput)
        return;
    m_appliedInput = std::move(wanted);
    m_inputApplied = x11::setInputShape(this, m_appliedInput);
}

void OverlayWindow::applyBoundingShape()
{
    x11::setBoundingShape(this, m_boundingRects);
}

} // namespace kelvo
