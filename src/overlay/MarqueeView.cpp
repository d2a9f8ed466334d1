#include "overlay/MarqueeView.h"

#include "overlay/OverlayStyle.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <chrono>
#include <cmath>

namespace kelvo {

namespace {

constexpr int kTickIntervalMs = 17; // 1/60 s at the timer's millisecond resolution

} // namespace

MarqueeView::MarqueeView(QWidget* parent)
    : QWidget(parent)
    , m_ticker(mediaTime())
    , m_font(overlayStyle::smallMonospacedFont())
{
    m_textColor = overlayStyle::secondaryTextColor(palette());
    m_lineHeight = intrinsicLineHeight();
    m_staticText.setTextFormat(Qt::PlainText);
    m_staticText.setPerformanceHint(QStaticText::AggressiveCaching);
    // Every pixel is painted here, so nothing beneath is repainted on a tick.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kTickIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &MarqueeView::tick);
    start();
}

MarqueeView::~MarqueeView() = default;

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
    const QString string = QString::fromStdString(*padded);
    m_staticText.setText(string);
    m_staticText.prepare(QTransform(), m_font);
    m_textWidth = QFontMetricsF(m_font).horizontalAdvance(string);
    m_labelY = (height() - intrinsicLineHeight()) * 0.5;
    m_ticker.placeCopies(m_textWidth);
    update();
}

void MarqueeView::start()
{
    m_timer.stop();
    m_ticker.restart(mediaTime());
    m_timer.start();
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
        update();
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
}

void MarqueeView::layoutLabelsIfNeeded()
{
    m_labelY = (height() - intrinsicLineHeight()) * 0.5;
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
    if (isVisible())
        update();
}

void MarqueeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), m_backdrop);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (m_ticker.currentText().empty())
        return;
    painter.setFont(m_font);
    painter.setPen(m_textColor);
    const double right = width();
    for (const double x : {m_ticker.x1(), m_ticker.x2()}) {
        if (x < right && x + m_textWidth > 0)
            painter.drawStaticText(QPointF(x, m_labelY), m_staticText);
    }
}

} // namespace kelvo
