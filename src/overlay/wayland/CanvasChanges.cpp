/*
 * Reports repaints and geometry changes anywhere in a widget tree through two callbacks, by one
 * event filter that sits on the canvas and the widgets below it.
 */
#include "overlay/wayland/CanvasChanges.h"

#include <QChildEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QWidget>

namespace kelvo {

CanvasChanges::CanvasChanges(QWidget& canvas, Callbacks callbacks) : m_canvas(canvas), m_callbacks(std::move(callbacks))
{
    watch(&m_canvas);
}

void CanvasChanges::watch(QWidget* widget)
{
    widget->installEventFilter(this);
    // ChildAdded tells only of later children, so those already there are taken in here.
    for (QObject* child : widget->children()) {
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            watch(childWidget);
    }
}

bool CanvasChanges::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint: {
        auto* widget = static_cast<QWidget*>(watched);
        const QRegion region = static_cast<QPaintEvent*>(event)->region();
        // A child at (30, 4) repainting (0, 0, 10, 10) is reported as (30, 4, 10, 10).
        m_callbacks.painted(widget == &m_canvas ? region : region.translated(widget->mapTo(&m_canvas, QPoint(0, 0))));
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        m_callbacks.moved();
        break;
    case QEvent::ChildAdded:
        // Layouts are children too; the cast skips them.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watch(child);
        break;
    default:
        break;
    }
    // The base filter returns false, so the widget still gets the event, after the callback has
    // run.
    return QObject::eventFilter(watched, event);
}

} // namespace kelvo
