#pragma once

// One line of text scrolling right to left, endlessly: two copies end to end, moved on a
// 60 Hz timer by elapsed time. The text is laid out once per setText and drawn by hand at
// fractional positions, so a tick only does arithmetic and repaints this view's rectangle.
// Given a blitter, the strip of both copies is rendered once, at a few sub-pixel phases, into
// the window system; a tick then only asks it to copy the visible part into the window.

#include "overlay/MarqueeTicker.h"
#include "overlay/MarqueeBlitter.h"

#include <QColor>
#include <QStaticText>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace kelvo {

class MarqueeView : public QWidget
{
    Q_OBJECT
public:
    explicit MarqueeView(QWidget* parent = nullptr);
    ~MarqueeView() override;

    // Nothing happens when the text is already shown; a new one restarts both copies at the left.
    // Until the view is first shown or prepared the text is only kept, not measured.
    void setText(const std::string& text);
    // Measures the font and lays out the text, once; also done when the view is first shown.
    void prepareToShow();
    // Drops any running timer, resets the clock and schedules a new timer.
    void start();
    void stop();
    bool isRunning() const;
    // 1/60 s while shown; while hidden the copies move on a tick a second.
    int tickInterval() const;

    // Still: no timer and no scrolling; the start of the text stands at the left, cut with "…"
    // where it is longer than the view (for a desktop that asks for no animations).
    void setStill(bool still);
    bool isStill() const { return m_still; }

    // Never a target of clicks or hovers.
    QWidget* hitTest(const QPoint& point) const;

    // What is painted behind the text; the view paints all of its pixels.
    void setBackdrop(const QColor& color);

    const MarqueeTicker& ticker() const { return m_ticker; }
    // Where the copies' top edge lies, in the view's coordinates.
    double labelY() const { return m_labelY; }
    double lineHeight() const { return m_lineHeight; }

    // Seconds of the monotonic clock the ticks use.
    static double mediaTime();
    // Sub-pixel phases of the server-side strip.
    static constexpr int blitPhases = 4;
    // Whether ticks are drawn by server-side copies.
    bool isBlitting() const { return m_blitter && m_blitter->isReady(); }
    void setBlitter(std::unique_ptr<MarqueeBlitter> blitter);

    // Both copies end to end behind a view's width of backdrop, drawn at blitPhases sub-pixel
    // phases one row below the other, in device pixels; null when there is nothing to draw.
    QImage renderStrip(double ratio) const;
    // Its size, empty where there is nothing to draw; and the drawing into an image of that
    // size (premultiplied ARGB) that the caller provides.
    QSize stripSize(double ratio) const;
    void paintStrip(QImage& image, double ratio) const;
    // The top-left corner in that strip of what the view shows now; nothing where the strip
    // holds no such picture.
    std::optional<QPoint> stripOffset(double ratio, int stripWidth) const;
    // Ticks come from outside (a compositor's frame callbacks) instead of the timer.
    void setPacedExternally(bool paced);
    // One tick, now.
    void advance();

signals:
    // What renderStrip draws has changed (text, colours, size).
    void stripChanged();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    void setTickRate(bool shown);
    void layoutLabelsIfNeeded();
    void layOutText();
    double intrinsicLineHeight() const;
    void invalidateSurface();
    bool prepareSurface();
    bool blit();

    MarqueeTicker m_ticker;
    QTimer m_timer;
    QFont m_font;
    QColor m_textColor;
    QColor m_backdrop = Qt::transparent;
    QStaticText m_staticText;
    double m_textWidth = 0;
    double m_lineHeight = 0;
    double m_labelY = 0;
    std::unique_ptr<MarqueeBlitter> m_blitter;
    bool m_surfaceDirty = true;
    int m_surfaceWidth = 0;
    double m_surfaceRatio = 1.0;
    QSize m_surfaceRowSize;
    QPoint m_lastBlit{-1, -1};
    bool m_pacedExternally = false;
    bool m_still = false;
    bool m_prepared = false;
};

} // namespace kelvo
