#include "overlay/HoverToolTip.h"

#include <QAbstractButton>
#include <QCursor>
#include <QToolTip>
#include <QWidget>

namespace kelvo {

namespace {

constexpr int kCoalesceMs = 40;
constexpr int kToolTipDelayMs = 700;

} // namespace

HoverToolTip::HoverToolTip(QWidget* area, QObject* parent) : QObject(parent), m_area(area)
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(kCoalesceMs);
    m_delay.setSingleShot(true);
    m_delay.setInterval(kToolTipDelayMs);
    connect(&m_watch, &x11::PointerWatch::moved, this, [this] {
        if (!m_coalesce.isActive())
            m_coalesce.start();
    });
    connect(&m_coalesce, &QTimer::timeout, this, &HoverToolTip::pointerMoved);
    connect(&m_delay, &QTimer::timeout, this, &HoverToolTip::showPending);
}

void HoverToolTip::setActive(bool active)
{
    m_watch.setEnabled(active);
    if (!active) {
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
    if (!child || qobject_cast<QAbstractButton*>(child) || child->toolTip().isEmpty())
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

} // namespace kelvo
