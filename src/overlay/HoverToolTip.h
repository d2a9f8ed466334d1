#pragma once

// Tool tips for the overlay's views: the overlay window is never active, so the toolkit shows
// no tip in it, and its input region holds only its button, so hovering a lamp reaches no
// widget. This follows the pointer itself and shows the hovered view's tool tip after the
// usual delay, the button's included. Device motion is seen at once (raw motion); absolute
// moves (warps, remote-desktop tools), which bring no raw motion, by reading the pointer's
// position a few times a second while it is near the area and once a second otherwise.

#include "platform/x11/PointerWatch.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kelvo {

class HoverToolTip : public QObject
{
    Q_OBJECT
public:
    static constexpr int nearPollMs = 250;
    static constexpr int farPollMs = 1000;
    // How long the pointer rests on a view before its tip shows (also on the layer surface).
    static constexpr int delayMs = 700;

    // Tool tips of area's children.
    explicit HoverToolTip(QWidget* area, QObject* parent = nullptr);

    // Follows the pointer only while the area is on screen.
    void setActive(bool active);
    // The child whose tool tip is shown or pending, if any.
    QWidget* hovered() const { return m_hovered; }
    // Looks where the pointer is now (normally after motion).
    void pointerMoved();

    // How soon to read the pointer again: soon while it is within reach of the area (global
    // rectangles and positions).
    static int pollInterval(const QRect& area, const QPoint& pointer);

private:
    QWidget* childUnderPointer() const;
    void showPending();
    void poll();

    QWidget* m_area;
    x11::PointerWatch m_watch;
    QTimer m_coalesce;
    QTimer m_delay;
    QTimer m_poll;
    QPoint m_polled;
    QPointer<QWidget> m_hovered;
};

} // namespace kelvo
