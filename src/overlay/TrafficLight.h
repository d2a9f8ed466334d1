#pragma once

#include "monitoring/Lights.h"

#include <QColor>
#include <QWidget>

#include <string>

namespace kelvo {

// A small round status lamp: a filled circle in the state's tint with a faint dark rim. In
// symbol mode it also shows its state as a mark (✓, !, ✗) and an outline in the text colour,
// so that the states differ without colour and the lamp stands out from any plate.
class TrafficLight : public QWidget
{
    Q_OBJECT
public:
    using State = kelvo::Light;

    explicit TrafficLight(QWidget* parent = nullptr);

    State state() const;
    // Every write schedules a repaint, also when the state does not change.
    void setState(State state);
    // The state and what a screen reader is told of it: the spoken text as the name, the tip
    // as the description. True when the colour changed.
    bool setStatus(State state, const std::string& spoken, const std::string& tip);
    bool showsSymbol() const { return m_symbol; }
    void setShowsSymbol(bool shown);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The fill of a state: a light and a dark variant, for light and dark palettes.
    static QColor tint(State state, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State m_state = State::red;
    bool m_symbol = false;
};

} // namespace kelvo
