#include "overlay/HoverToolTip.h"

#include <QCursor>
#include <QToolTip>
#include <QWidget>

namespace kelvo {

namespace {

constexpr int kCoalesceMs = 40;
// Within this many strip heights of the area the pointer may reach it before the next read.
constexpr int kReachHeights = 2;

} // namespace

HoverToolTip::HoverToolTip(QWidget* area, QObject* parent) : QObject(parent), m_area(area)
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(kCoalesceMs);
    m_delay.setSingleShot(true);
    m_delay.setInterval(delayMs);
    connect(&m_watch, &x11::PointerWatch::moved, this, [this] {
        if (!m_coalesce.isActive())
            m_coalesce.start();
    });
    connect(&m_coalesce, &QTimer::timeout, this, &HoverToolTip::pointerMoved);
    connect(&m_delay, &QTimer::timeout, this, &HoverToolTip::showPending);
    m_poll.setTimerType(Qt::CoarseTimer);
    connect(&m_poll, &QTimer::timeout, this, &HoverToolTip::poll);
}

int HoverToolTip::pollInterval(const QRect& area, const QPoint& pointer)
{
    const int reach = kReachHeights * area.height();
    return area.adjusted(-reach, -reach, reach, reach).contains(pointer) ? nearPollMs : farPollMs;
}

void HoverToolTip::setActive(bool active)
{
    m_watch.setEnabled(active);
    if (active && !m_poll.isActive()) {
        m_polled = QCursor::pos();
        m_poll.start(nearPollMs);
    }
    if (!active) {
        m_poll.stop();
        m_coalesce.stop();
        m_delay.stop();
        if (m_hovered)
            QToolTip::hideText();
        m_hovered = nullptr;
    }
}

QWidget* HoverToolTip::childUnderPointer() const
{
    if (!m_area->isVisible())
        return nullptr;
    const QPoint local = m_area->mapFromGlobal(QCursor::pos());
    if (!m_area->rect().contains(local))
        return nullptr;
    QWidget* child = m_area->childAt(local);
    if (!child || child->toolTip().isEmpty())
        return nullptr;
    return child;
}

void HoverToolTip::pointerMoved()
{
    QWidget* child = childUnderPointer();
    if (child == m_hovered)
        return;
    if (m_hovered)
        QToolTip::hideText();
    m_hovered = child;
    if (child)
        m_delay.start();
    else
        m_delay.stop();
}

void HoverToolTip::showPending()
{
    if (m_hovered && m_hovered == childUnderPointer())
        QToolTip::showText(QCursor::pos(), m_hovered->toolTip(), m_hovered);
}

void HoverToolTip::poll()
{
    const QPoint pointer = QCursor::pos();
    m_poll.setInterval(pollInterval(QRect(m_area->mapToGlobal(QPoint(0, 0)), m_area->size()), pointer));
    if (pointer == m_polled)
        return;
    m_polled = pointer;
    pointerMoved();
}

} // namespace kelvo
