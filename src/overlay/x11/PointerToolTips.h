#pragma once

// Tool tips for the X11 strip's views: the window is never active, so the toolkit shows no tip
// in it, and its input region holds only its button, so hovering a lamp reaches no widget. This
// follows the pointer itself and hands the hovered view to the strip's tip timing, the button's
// included. Device motion is seen at once (raw motion); absolute moves (warps, remote-desktop
// tools), which bring no raw motion, by reading the pointer's position a few times a second
// while it is near the area and once a second otherwise.

#include "overlay/HoverToolTip.h"
#include "platform/x11/PointerWatch.h"

#include <QObject>
#include <QPoint>
#include <QTimer>
#include <QWidget>

namespace kelvo {

class PointerToolTips : public QObject
{
    Q_OBJECT
public:
    static constexpr int nearPollMs = 250;
    static constexpr int farPollMs = 1000;

    // Tool tips of area's children.
    explicit PointerToolTips(QWidget* area, QObject* parent = nullptr);

    // Follows the pointer only while the area is on screen.
    void setActive(bool active);
    QWidget* hovered() const { return m_tips.hovered(); }
    bool isShown() const { return m_tips.isShown(); }
    // Looks where the pointer is now (normally after motion).
    void pointerMoved();

    // How soon to read the pointer again: soon while it is within reach of the area (global
    // rectangles and positions).
    static int pollInterval(const QRect& area, const QPoint& pointer);

private:
    QWidget* childUnderPointer() const;
    void poll();

    QWidget* m_area;
    HoverToolTip m_tips;
    x11::PointerWatch m_watch;
    QTimer m_coalesce;
    QTimer m_poll;
    QPoint m_polled;
};

} // namespace kelvo
