#pragma once

// The scrolling arithmetic of the marquee: two copies of the padded text placed end to end,
// moved left by elapsed time at a fixed speed, each jumping behind the other once it has
// left on the left. Positions are fractional and never rounded.

#include <optional>
#include <string>

namespace kelvo {

class MarqueeTicker
{
public:
    static constexpr double speedPointsPerSec = 40.0;
    // The blanks after each copy: the whole gap between one copy and the next.
    static constexpr int gapBlanks = 8;

    // now: seconds of a monotonic clock.
    explicit MarqueeTicker(double now);

    // Nothing when the text is already shown; otherwise the string both copies now hold.
    std::optional<std::string> setText(const std::string& text);
    // After a new text: the copies start at 0 and at the padded text's width.
    void placeCopies(double width);
    // A layout pass: a copy without width gets one; positions are kept.
    void layout(double width);
    // Restarts the clock so that the next tick does not jump.
    void restart(double now);
    void tick(double now);

    const std::string& currentText() const { return m_currentText; }
    double x1() const { return m_x1; }
    double x2() const { return m_x2; }
    double width1() const { return m_width1; }
    double width2() const { return m_width2; }
    double lastTick() const { return m_lastTick; }

private:
    std::string m_currentText;
    double m_lastTick;
    double m_x1 = 0;
    double m_x2 = 0;
    double m_width1 = 0;
    double m_width2 = 0;
};

} // namespace kelvo
