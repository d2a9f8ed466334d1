/*
 * Draws a line of text that scrolls by elapsed time, or stands still and elided. The ticker holds
 * the positions of two copies; a timer, or an outside pacer through advance(), moves them. On a
 * timer tick, blit() tries to copy the visible part from a strip rendered beforehand and uploaded
 * to the blitter; where that fails, update() leads to paintEvent(), which draws the copies
 * directly. Whatever alters the look of the strip must go through invalidateSurface(), or old
 * pixels would go on being copied.
 */
#include "overlay/MarqueeView.h"

#include "overlay/OverlayStyle.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace kelvo {

namespace {

constexpr int kTickIntervalMs = 17; // 1/60 s at the timer's millisecond resolution
// While nothing is shown the copies still move with time, a tick a second. A second's move
// (40) is shorter than a copy (its 8 blanks alone are wider), so each copy jumps at most once
// per tick either way and the positions are the same as with 60 ticks a second.
constexpr int kHiddenTickIntervalMs = 1000;

} // namespace

MarqueeView::MarqueeView(QWidget* parent)
    : QWidget(parent), m_ticker(mediaTime()), m_font(overlayStyle::smallMonospacedFont())
{
    m_textColor = overlayStyle::secondaryTextColor(palette());
    m_staticText.setTextFormat(Qt::PlainText);
    m_staticText.setPerformanceHint(QStaticText::AggressiveCaching);
    // Every pixel is painted here, so nothing beneath is repainted on a tick.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(&m_timer, &QTimer::timeout, this, &MarqueeView::tick);
    start();
}

MarqueeView::~MarqueeView() = default;

// A new blitter holds no strip of this view yet, hence the invalidation. With a null one,
// prepareSurface() returns false and ticks fall back to painting.
void MarqueeView::setBlitter(std::unique_ptr<MarqueeBlitter> blitter)
{
    m_blitter = std::move(blitter);
    invalidateSurface();
}

// A steady clock, so that setting the system time does not move the text.
double MarqueeView::mediaTime()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void MarqueeView::setText(const std::string& text)
{
    const auto padded = m_ticker.setText(text);
    if (!padded)
        return;
    m_staticText.setText(QString::fromStdString(*padded));
    // Before the first preparation only the string is kept; prepareToShow() measures it later,
    // together with the line height that the layout needs.
    if (m_prepared)
        layOutText();
}

void MarqueeView::prepareToShow()
{
    if (std::exchange(m_prepared, true))
        return;
    m_lineHeight = intrinsicLineHeight();
    layOutText();
}

void MarqueeView::layOutText()
{
    m_staticText.prepare(QTransform(), m_font);
    // The padded string is measured, so the gap is part of the width and the second copy can start
    // exactly where the first ends.
    m_textWidth = QFontMetricsF(m_font).horizontalAdvance(m_staticText.text());
    m_labelY = (height() - m_lineHeight) * 0.5;
    m_ticker.placeCopies(m_textWidth);
    invalidateSurface();
    update();
}

void MarqueeView::start()
{
    m_timer.stop();
    // The clock restarts even when no timer follows, so time spent stopped is not made up as a
    // jump by the next tick.
    m_ticker.restart(mediaTime());
    if (m_pacedExternally || m_still)
        return;
    setTickRate(isVisible());
    m_timer.start();
}

void MarqueeView::setPacedExternally(bool paced)
{
    if (paced == m_pacedExternally)
        return;
    m_pacedExternally = paced;
    // While still, only the flag changes; start() reads it once the text scrolls again.
    if (m_still)
        return;
    if (paced) {
        // Brings the positions up to this moment before the other driver takes over.
        m_ticker.tick(mediaTime());
        m_timer.stop();
    } else {
        m_ticker.tick(mediaTime());
        setTickRate(isVisible());
        m_timer.start();
    }
}

// Moves the copies without asking for a paint, unlike tick(): the outside pacer has to show the
// result.
void MarqueeView::advance()
{
    if (!m_still)
        m_ticker.tick(mediaTime());
}

void MarqueeView::setStill(bool still)
{
    if (still == m_still)
        return;
    m_still = still;
    if (still)
        m_timer.stop();
    else
        start();
    // The next pass paints the still text, or the copies again.
    invalidateSurface();
    update();
}

// Sets the pace without starting the timer. The hidden rate can use a coarse timer because
// movement follows elapsed time, not the number of ticks.
void MarqueeView::setTickRate(bool shown)
{
    m_timer.setTimerType(shown ? Qt::PreciseTimer : Qt::CoarseTimer);
    m_timer.setInterval(shown ? kTickIntervalMs : kHiddenTickIntervalMs);
}

int MarqueeView::tickInterval() const
{
    return m_timer.interval();
}

void MarqueeView::stop()
{
    m_timer.stop();
}

bool MarqueeView::isRunning() const
{
    return m_timer.isActive();
}

QWidget* MarqueeView::hitTest(const QPoint&) const
{
    return nullptr;
}

void MarqueeView::setBackdrop(const QColor& color)
{
    if (color == m_backdrop)
        return;
    m_backdrop = color;
    invalidateSurface();
    update();
}

bool MarqueeView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // Part of a window again: scroll on from where the copies stand, without a jump.
        if (parentWidget())
            start();
        else
            stop();
        break;
    case QEvent::PaletteChange:
        m_textColor = overlayStyle::secondaryTextColor(palette());
        // The text colour is part of the rendered strip, so a repaint alone would not change later
        // copies.
        invalidateSurface();
        update();
        break;
    case QEvent::Show:
        prepareToShow();
        invalidateSurface();
        if (m_timer.isActive()) {
            // Up to about a second may have passed since the last hidden tick; catch up before the
            // first visible frame.
            m_ticker.tick(mediaTime());
            setTickRate(true);
        }
        break;
    case QEvent::Hide:
        if (m_timer.isActive())
            setTickRate(false);
        break;
    case QEvent::ScreenChangeInternal:
        // The strip is rendered in device pixels, and another screen may have another pixel ratio.
        invalidateSurface();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MarqueeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutLabelsIfNeeded();
    invalidateSurface();
}

// Centres the line: a height of 30 with a line of 16 gives 7. Positions stay as they are, so
// resizing does not restart the scroll.
void MarqueeView::layoutLabelsIfNeeded()
{
    m_labelY = (height() - m_lineHeight) * 0.5;
    m_ticker.layout(m_textWidth);
}

double MarqueeView::intrinsicLineHeight() const
{
    const QFontMetricsF metrics(m_font);
    return std::ceil(metrics.ascent() + metrics.descent());
}

void MarqueeView::tick()
{
    m_ticker.tick(mediaTime());
    // While hidden, the copies move but nothing is copied or painted.
    if (isVisible() && !blit())
        update();
}

void MarqueeView::invalidateSurface()
{
    m_surfaceDirty = true;
    // No real offset is negative, so this value makes the next blit() copy even if the text has
    // not moved.
    m_lastBlit = QPoint(-1, -1);
    emit stripChanged();
}

bool MarqueeView::prepareSurface()
{
    QWidget* top = window();
    if (!m_blitter)
        return false;
    if (m_blitter->isReady() && !m_blitter->isFor(top))
        m_surfaceDirty = true; // a new native window
    if (!m_surfaceDirty && m_blitter->isReady())
        return true;
    if (!m_surfaceDirty)
        return false; // an upload failed for this content; the toolkit paints instead
    // Cleared before the attempt, so that a failure is not retried on every tick; the next
    // invalidateSurface() allows another try.
    m_surfaceDirty = false;
    m_blitter->reset();
    if (!top->windowHandle())
        return false;

    const double ratio = devicePixelRatioF();
    const QImage image = renderStrip(ratio);
    if (image.isNull())
        return false;
    m_surfaceWidth = image.width();
    m_surfaceRatio = ratio;
    m_surfaceRowSize = QSize(static_cast<int>(std::ceil(width() * ratio)), image.height() / blitPhases);
    return m_blitter->upload(top, image);
}

QSize MarqueeView::stripSize(double ratio) const
{
    // An empty size means there is no strip, and paintEvent() does the drawing.
    if (m_still || m_ticker.currentText().empty() || width() <= 0 || height() <= 0)
        return QSize();
    const int rowHeight = static_cast<int>(std::ceil(height() * ratio));
    // Both copies and a view's width of backdrop behind them, for texts shorter than the view.
    const int imageWidth = static_cast<int>(std::ceil((2 * m_textWidth + width()) * ratio)) + 2;
    // A strip over this limit in either direction is not made. At ratio 1, a text of 600 in a view
    // of 300 needs 2 * 600 + 300 + 2 = 1502 pixels.
    if (imageWidth > 32767 || rowHeight * blitPhases > 32767)
        return QSize();
    return QSize(imageWidth, rowHeight * blitPhases);
}

void MarqueeView::paintStrip(QImage& image, double ratio) const
{
    const int imageWidth = image.width();
    const int rowHeight = image.height() / blitPhases;
    image.fill(m_backdrop);
    QPainter painter(&image);
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    // One row per phase, each with the text shifted right by a further fraction of a device pixel,
    // so plain copies can show fractional positions. The clip keeps a row's glyphs out of its
    // neighbours.
    for (int phase = 0; phase < blitPhases; ++phase) {
        painter.save();
        painter.setClipRect(0, phase * rowHeight, imageWidth, rowHeight);
        painter.translate(0, phase * rowHeight);
        painter.scale(ratio, ratio);
        // Divided by the ratio because the painter is scaled: with 4 phases at ratio 2, phase 1 is
        // 0.125 here and 0.25 device pixels in the image.
        const double x = phase / (blitPhases * ratio);
        painter.drawStaticText(QPointF(x, m_labelY), m_staticText);
        painter.drawStaticText(QPointF(x + m_textWidth, m_labelY), m_staticText);
        painter.restore();
    }
}

QImage MarqueeView::renderStrip(double ratio) const
{
    const QSize size = stripSize(ratio);
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    paintStrip(image, ratio);
    return image;
}

std::optional<QPoint> MarqueeView::stripOffset(double ratio, int stripWidth) const
{
    // The copies lie end to end; the leading one decides what the view shows.
    const double lead = std::min(m_ticker.x1(), m_ticker.x2()) * ratio;
    // Rounds up to a whole column, then makes up the excess with a phase. With 4 phases, a lead of
    // -10.3 gives column 11 and a remainder of 0.7, so phase 3, which shows the text at -10.25.
    int source = static_cast<int>(std::ceil(-lead));
    int phase = static_cast<int>(std::lround((lead + source) * blitPhases));
    // A remainder that rounds up to a whole pixel is phase 0 of the column before: -10.1 gives
    // column 11 and phase 4, which becomes column 10 and phase 0.
    if (phase == blitPhases) {
        phase = 0;
        --source;
    }
    const int rowWidth = static_cast<int>(std::ceil(width() * ratio));
    if (lead > 0 || source < 0 || source + rowWidth > stripWidth)
        return std::nullopt;
    return QPoint(source, phase * static_cast<int>(std::ceil(height() * ratio)));
}

bool MarqueeView::blit()
{
    if (!prepareSurface())
        return false;
    const auto from = stripOffset(m_surfaceRatio, m_surfaceWidth);
    if (!from)
        return false;
    // The window already shows this offset; true keeps tick() from asking for a needless repaint.
    if (*from == m_lastBlit)
        return true;
    m_lastBlit = *from;
    const QPoint at = mapTo(window(), QPoint(0, 0)) * m_surfaceRatio;
    m_blitter->copyTo(*from, m_surfaceRowSize, at);
    return true;
}

void MarqueeView::paintEvent(QPaintEvent*)
{
    // The window now shows this painting; the next tick copies again.
    m_lastBlit = QPoint(-1, -1);
    QPainter painter(this);
    // Copies reach past the view's edges; a painter from render() has no clip of its own.
    painter.setClipRect(rect());
    // Replaces the old pixels instead of blending, so a translucent backdrop does not build up
    // over successive paints.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), m_backdrop);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_ticker.currentText().empty())
        return;
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    if (m_still) {
        const QString text = QString::fromStdString(m_ticker.currentText());
        const QString shown = QFontMetricsF(m_font).elidedText(text, Qt::ElideRight, width());
        painter.drawText(QRectF(0, m_labelY, width(), m_lineHeight), Qt::AlignLeft | Qt::AlignTop, shown);
        return;
    }
    const double right = width();
    for (const double x : {m_ticker.x1(), m_ticker.x2()}) {
        // Skips a copy wholly outside the view. With a view of 300 and a text of 400, copies at
        // -350 and 50 are both drawn; at -50 and 350 only the first is.
        if (x < right && x + m_textWidth > 0)
            painter.drawStaticText(QPointF(x, m_labelY), m_staticText);
    }
}

} // namespace kelvo
