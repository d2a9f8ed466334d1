/*
 * Turns pointer events on the layer strip into hover tips, button clicks and the button's context
 * menu. Each event is matched to a view by its canvas rectangle, and the view found goes to the
 * tip timing before the press state is looked at. The timing calls back into showTip when a tip is
 * due. A left press is remembered until release, leave or clear.
 */
#include "overlay/wayland/LayerStripPointer.h"

#include "overlay/StatusView.h"
#include "overlay/wayland/LayerToolTip.h"
#include "platform/wayland/LayerSurface.h"

#include <QAbstractButton>
#include <QTimer>

namespace kelvo {

LayerStripPointer::LayerStripPointer(wayland::WaylandClient& client, StatusView& statusView, const QWidget& canvas,
                                     std::function<TipPlace()> tipPlace)
    : m_statusView(statusView), m_canvas(canvas), m_tipPlace(std::move(tipPlace)),
      m_toolTip(std::make_unique<LayerToolTip>(client)),
      m_tips(HoverToolTip::Display{[this](QWidget* view) { return showTip(view); }, [this] { m_toolTip->hide(); }})
{
}

LayerStripPointer::~LayerStripPointer() = default;

void LayerStripPointer::clear()
{
    m_tips.clear();
    m_pressed = nullptr;
}

bool LayerStripPointer::isToolTipShown() const
{
    return m_toolTip->isShown();
}

std::vector<QRect> LayerStripPointer::inputRects() const
{
    // Visibility is asked relative to the canvas, so a view that is not hidden itself counts even
    // while the canvas is off screen.
    std::vector<QRect> rects;
    for (QWidget* widget : m_statusView.pointerViews()) {
        if (widget->isVisibleTo(&m_canvas))
            rects.push_back(m_statusView.canvasRect(widget));
    }
    return rects;
}

QWidget* LayerStripPointer::targetAt(const QPointF& position) const
{
    const QPoint point = position.toPoint();
    for (QWidget* widget : m_statusView.pointerViews()) {
        if (m_statusView.canvasRect(widget).contains(point))
            return widget;
    }
    return nullptr;
}

void LayerStripPointer::handle(const wayland::PointerEvent& event)
{
    using Type = wayland::PointerEvent::Type;
    QWidget* target = event.type == Type::leave ? nullptr : targetAt(event.position);
    m_tips.hover(target);
    auto* button = m_statusView.maximizeButton();
    if (event.type == Type::press && target == button) {
        if (event.button == Qt::LeftButton) {
            m_pressed = button;
            button->setDown(true);
        } else if (event.button == Qt::RightButton) {
            m_tips.dismiss();
            // The menu runs its own loop: not from inside this connection's event handling.
            QTimer::singleShot(0, button, [button] { emit button->customContextMenuRequested(QPoint()); });
        }
    } else if (event.type == Type::release && event.button == Qt::LeftButton && m_pressed) {
        // Needs a left press that began on the button: a drag that starts elsewhere and ends on it
        // does not click.
        m_pressed = nullptr;
        button->setDown(false);
        // Released elsewhere, the button only comes up again. The posted click has the button as
        // its context, so it is dropped if the button is destroyed first.
        if (target == button)
            QTimer::singleShot(0, button, [button] { button->click(); });
    } else if (event.type == Type::leave && m_pressed) {
        m_pressed = nullptr;
        button->setDown(false);
    }
}

bool LayerStripPointer::showTip(QWidget* view)
{
    // Top and output are asked for at each showing, so the tip follows a strip that has moved.
    const int left = m_statusView.canvasRect(view).x();
    const TipPlace place = m_tipPlace();
    m_toolTip->show(view->toolTip(), left, place.top, place.output);
    return true;
}

} // namespace kelvo
