#pragma once

// What changes on a canvas the toolkit never puts on screen: the regions its widgets repaint,
// and moves, resizes, shows and hides that call for drawing it all again. Widgets added later
// are watched too.

#include <QObject>
#include <QRegion>

#include <functional>

class QWidget;

namespace kelvo {

class CanvasChanges : public QObject
{
    Q_OBJECT
public:
    struct Callbacks
    {
        // In the canvas's coordinates.
        std::function<void(const QRegion&)> painted;
        std::function<void()> moved;
    };

    CanvasChanges(QWidget& canvas, Callbacks callbacks);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget);

    QWidget& m_canvas;
    Callbacks m_callbacks;
};

} // namespace kelvo
