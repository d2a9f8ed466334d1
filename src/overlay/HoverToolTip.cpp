/*
 * Runs one tool tip on two single-shot timers: hover starts the delay, whose end shows the tip and
 * starts the expiry, whose end hides it through dismiss.
 */
#include "overlay/HoverToolTip.h"

namespace kelvo {

HoverToolTip::HoverToolTip(Display display, QObject* parent) : QObject(parent), m_display(std::move(display))
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(delayMs);
    connect(&m_delay, &QTimer::timeout, this, &HoverToolTip::showPending);
    m_expiry.setSingleShot(true);
    m_expiry.setInterval(shownMs);
    connect(&m_expiry, &QTimer::timeout, this, &HoverToolTip::dismiss);
}

void HoverToolTip::hover(QWidget* view)
{
    if (view == m_hovered)
        return;
    // Comes before m_hovered changes, because dismiss looks at the old view to decide whether
    // there is anything to hide.
    dismiss();
    m_hovered = view;
    if (view)
        m_delay.start();
}

void HoverToolTip::clear()
{
    dismiss();
    m_hovered = nullptr;
}

void HoverToolTip::dismiss()
{
    m_delay.stop();
    m_expiry.stop();
    if (m_shown || m_hovered)
        m_display.hide();
    m_shown = false;
}

void HoverToolTip::showPending()
{
    if (!m_hovered || m_hovered->toolTip().isEmpty() || !m_display.show(m_hovered))
        return;
    m_shown = true;
    m_expiry.start();
}

} // namespace kelvo
