#pragma once

// The overlay's top-level window: frameless, above other windows, on every desktop, never
// focused and without a taskbar button (it bypasses the window manager). Whether it takes the
// mouse is its X11 input region: empty while it ignores mouse events, otherwise the rectangles
// given by its owner. Without a compositor its outline can be cut to the painted part.

#include <QWidget>

#include <optional>
#include <vector>

namespace kelvo {

class OverlayWindow : public QWidget
{
    Q_OBJECT
public:
    OverlayWindow();

    void setContentView(QWidget* content);
    QWidget* contentView() const { return m_content; }

    bool ignoresMouseEvents() const { return m_ignoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores);
    // The parts that take clicks while the window does not ignore mouse events.
    void setInputRects(std::vector<QRect> rects);
    std::vector<QRect> inputRects() const { return m_inputRects; }
    // Nothing: the whole window is shown.
    void setBoundingRects(std::optional<std::vector<QRect>> rects);
    // Places the window at a logical rectangle and then at the device pixels it stands for,
    // which the logical one may miss by a fraction at a fractional scale.
    void place(const QRect& logical, const QRect& device);
    QRect deviceFrame() const { return m_deviceFrame; }

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;

private:
    void applyInputShape();
    void applyBoundingShape();

    QWidget* m_content = nullptr;
    bool m_ignoresMouseEvents = true;
    std::vector<QRect> m_inputRects;
    std::vector<QRect> m_appliedInput;
    bool m_inputApplied = false;
    std::optional<std::vector<QRect>> m_boundingRects;
    QRect m_deviceFrame;
};

} // namespace kelvo
