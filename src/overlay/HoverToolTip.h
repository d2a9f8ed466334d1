#pragma once

// Tool tips for views that let the pointer through: the overlay's input region holds only its
// button, so hovering a lamp reaches no widget. This follows the pointer itself and shows the
// hovered view's tool tip after the usual delay.

#include "platform/x11/PointerWatch.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace kelvo {

class HoverToolTip : public QObject
{
    Q_OBJECT
public:
    // Tool tips of area's children; buttons keep their own, which the toolkit shows.
    explicit HoverToolTip(QWidget* area, QObject* parent = nullptr);

    // Follows the pointer only while the area is on screen.
    void setActive(bool active);
    // The child whose tool tip is shown or pending, if any.
    QWidget* hovered() const { return m_hovered; }
    // Looks where the pointer is now (normally after motion).
    void pointerMoved();

private:
    QWidget* childUnderPointer() const;
    void showPending();

    QWidget* m_area;
    x11::PointerWatch m_watch;
    QTimer m_coalesce;
    QTimer m_delay;
    QPointer<QWidget> m_hovered;
};

} // namespace kelvo
