/*
 * Finds the child with a tip under the pointer and hands it to m_tips, which calls back to show or
 * hide the toolkit's tip. Two sources lead to pointerMoved(): motion reported by m_watch, gathered
 * by a short single-shot timer, and a repeating poll that compares the pointer's position with the
 * last one it read. setActive() switches both on and off together.
 */
#include "overlay/x11/PointerToolTips.h"

#include <QCursor>
#include <QToolTip>

namespace kelvo {

namespace {

constexpr int kCoalesceMs = 40;
// Within this many strip heights of the area the pointer may reach it before the next read.
constexpr int kReachHeights = 2;

} // namespace

PointerToolTips::PointerToolTips(QWidget* area, QObject* parent)
    : QObject(parent), m_area(area),
      m_tips(HoverToolTip::Display{[this](QWidget* view) {
                                       // The pointer may have left without motion to tell.
                                       if (view != childUnderPointer())
                                           return false;
                                       QToolTip::showText(QCursor::pos(), view->toolTip(), view, QRect(),
                                                          HoverToolTip::shownMs);
                                       return true;
                                   },
                                   [] { QToolTip::hideText(); }})
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(kCoalesceMs);
    // Motion during the wait does not restart the timer, so a steadily moving pointer is still
    // looked up about every 40 ms instead of only once it rests.
    connect(&m_watch, &x11::PointerWatch::moved, this, [this] {
        if (!m_coalesce.isActive())
            m_coalesce.start();
    });
    connect(&m_coalesce, &QTimer::timeout, this, &PointerToolTips::pointerMoved);
    m_poll.setTimerType(Qt::CoarseTimer);
    connect(&m_poll, &QTimer::timeout, this, &PointerToolTips::poll);
}

int PointerToolTips::pollInterval(const QRect& area, const QPoint& pointer)
{
    // For an area 28 high at the top of the screen the reach is 56: a pointer above its columns at
    // y 80 is read again after 250 ms, one at y 100 after 1000 ms.
    const int reach = kReachHeights * area.height();
    return area.adjusted(-reach, -reach, reach, reach).contains(pointer) ? nearPollMs : farPollMs;
}

void PointerToolTips::setActive(bool active)
{
    m_watch.setEnabled(active);
    // Activating again leaves a running poll and its last position as they are. A fresh start
    // records the position first, so the first poll reacts only to a move since then.
    if (active && !m_poll.isActive()) {
        m_polled = QCursor::pos();
        m_poll.start(nearPollMs);
    }
    if (!active) {
        m_poll.stop();
        m_coalesce.stop();
        m_tips.clear();
    }
}

QWidget* PointerToolTips::childUnderPointer() const
{
    if (!m_area->isVisible())
        return nullptr;
    const QPoint local = m_area->mapFromGlobal(QCursor::pos());
    if (!m_area->rect().contains(local))
        return nullptr;
    // Only the innermost child counts: if it has no tip of its own, the result is null even where
    // a parent has one.
    QWidget* child = m_area->childAt(local);
    if (!child || child->toolTip().isEmpty())
        return nullptr;
    return child;
}

void PointerToolTips::pointerMoved()
{
    m_tips.hover(childUnderPointer());
}

void PointerToolTips::poll()
{
    const QPoint pointer = QCursor::pos();
    // The interval follows the position just read, so a pointer coming within reach is followed
    // closely from the next read on.
    m_poll.setInterval(pollInterval(QRect(m_area->mapToGlobal(QPoint(0, 0)), m_area->size()), pointer));
    if (pointer == m_polled)
        return;
    m_polled = pointer;
    pointerMoved();
}

} // namespace kelvo
