#pragma once

#include "monitoring/Lights.h"

#include <QColor>
#include <QWidget>

namespace kelvo {

// A small round status lamp: a filled circle in the state's tint with a faint dark rim.
class TrafficLight : public QWidget
{
    Q_OBJECT
public:
    using State = kelvo::Light;

    explicit TrafficLight(QWidget* parent = nullptr);

    State state() const;
    // Every write schedules a repaint, also when the state does not change.
    void setState(State state);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The fill of a state: a light and a dark variant, for light and dark palettes.
    static QColor tint(State state, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State m_state = State::red;
};

} // namespace kelvo
