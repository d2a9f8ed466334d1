/*
 * Keeps the positions of two equal text copies as a function of time: placeCopies sets them, and
 * tick moves them by the time since the previous call.
 */
#include "overlay/MarqueeTicker.h"

namespace kelvo {

MarqueeTicker::MarqueeTicker(double now) : m_lastTick(now) {}

std::optional<std::string> MarqueeTicker::setText(const std::string& text)
{
    if (text == m_currentText)
        return std::nullopt;
    m_currentText = text;
    return text + std::string(gapBlanks, ' ');
}

void MarqueeTicker::placeCopies(double width)
{
    m_x1 = 0;
    m_width1 = width;
    m_x2 = width;
    m_width2 = width;
}

void MarqueeTicker::layout(double width)
{
    if (m_width1 == 0 || m_width2 == 0) {
        m_width1 = width;
        m_width2 = width;
    }
}

void MarqueeTicker::restart(double now)
{
    m_lastTick = now;
}

void MarqueeTicker::tick(double now)
{
    const double dt = now - m_lastTick;
    m_lastTick = now;
    const double dx = dt * speedPointsPerSec;
    m_x1 -= dx;
    m_x2 -= dx;
    // The overshoot is kept: with widths of 100, x1 at -100.5 and x2 at -0.5, x1 moves to 99.5.
    if (m_x1 + m_width1 <= 0)
        m_x1 = m_x2 + m_width2;
    if (m_x2 + m_width2 <= 0)
        m_x2 = m_x1 + m_width1;
}

} // namespace kelvo
