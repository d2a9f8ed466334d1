/*
 * Paints a round lamp from two fields, the state and the symbol switch, together with the widget's
 * palette. The setters only store a value and request a repaint; the colours are chosen in
 * paintEvent, so a new palette counts from the next paint on. Setting a status also passes its
 * texts on for screen readers.
 */
#include "overlay/TrafficLight.h"

#include "overlay/AccessibleText.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvo {

namespace {

constexpr int kLampSize = 14;

bool isDarkPalette(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

} // namespace

TrafficLight::TrafficLight(QWidget* parent) : QWidget(parent)
{
    accessibleText::installRoles();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

TrafficLight::State TrafficLight::state() const
{
    return m_state;
}

void TrafficLight::setState(State state)
{
    m_state = state;
    update();
}

bool TrafficLight::setStatus(State state, const std::string& spoken, const std::string& tip)
{
    // Compared before setState overwrites the old value. A lamp starts out red, so a first status
    // of red returns false.
    const bool changed = state != m_state;
    setState(state);
    accessibleText::describe(this, QString::fromStdString(spoken), QString::fromStdString(tip));
    return changed;
}

void TrafficLight::setShowsSymbol(bool shown)
{
    if (shown == m_symbol)
        return;
    m_symbol = shown;
    update();
}

QSize TrafficLight::sizeHint() const
{
    return {kLampSize, kLampSize};
}

QSize TrafficLight::minimumSizeHint() const
{
    return {kLampSize, kLampSize};
}

QColor TrafficLight::tint(State state, bool dark)
{
    switch (state) {
    case State::green:
        return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
    case State::yellow:
        return dark ? QColor(255, 214, 10) : QColor(255, 204, 0);
    case State::red:
        // Red leaves the switch for the return below it, so that every path yields a colour.
        break;
    }
    return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

void TrafficLight::paintEvent(QPaintEvent*)
{
    // The whole lamp is painted whatever the dirty region; the ellipse follows the bounds.
    const QRectF ellipse = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(tint(m_state, isDarkPalette(palette())));
    if (!m_symbol) {
        // The alpha is 0.12 * 255 = 30.6, rounded to 31. Half of the pen's width falls outside the
        // ellipse, which the inset of 1 has room for.
        painter.setPen(QPen(QColor(0, 0, 0, qRound(0.12 * 255)), 1.0));
        painter.drawEllipse(ellipse);
        return;
    }
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
    // This pen reaches 0.75 beyond its path, the faint rim's only 0.5. The further inset of 0.25
    // makes up for it, so both modes end 0.5 inside the widget's bounds.
    painter.drawEllipse(ellipse.adjusted(0.25, 0.25, -0.25, -0.25));

    // The mark in a box of unit size around the centre, in near black: at least 5:1 on every tint.
    const QPointF c = ellipse.center();
    // The mark scales with the lamp: 14 pixels wide, the ellipse is 12 and u is 2.88. Positive y
    // offsets point down.
    const qreal u = ellipse.width() * 0.24;
    QPainterPath mark;
    switch (m_state) {
    case State::green:
        mark.moveTo(c + QPointF(-u, 0));
        mark.lineTo(c + QPointF(-u * 0.3, u * 0.75));
        mark.lineTo(c + QPointF(u, -u * 0.8));
        break;
    case State::yellow:
        mark.moveTo(c + QPointF(0, -u * 1.05));
        mark.lineTo(c + QPointF(0, u * 0.35));
        // The dot of the exclamation mark is a line of 0.05 u, about 0.14 pixels; the pen's round
        // caps make it a visible dot.
        mark.moveTo(c + QPointF(0, u * 0.95));
        mark.lineTo(c + QPointF(0, u * 1.0));
        break;
    case State::red:
        mark.moveTo(c + QPointF(-u * 0.8, -u * 0.8));
        mark.lineTo(c + QPointF(u * 0.8, u * 0.8));
        mark.moveTo(c + QPointF(u * 0.8, -u * 0.8));
        mark.lineTo(c + QPointF(-u * 0.8, u * 0.8));
        break;
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(mark);
}

} // namespace kelvo
