#include "overlay/TrafficLight.h"

#include <QPainter>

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
    painter.setPen(QPen(QColor(0, 0, 0, qRound(0.12 * 255)), 1.0));
    painter.drawEllipse(ellipse);
}

} // namespace kelvo
