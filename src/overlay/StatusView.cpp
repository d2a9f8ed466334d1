/*
 * Builds the row of lamps, timestamp, marquee and button and keeps it in step with a
 * ServiceChecker. Binding, and later each status notification, runs updateLights, which composes
 * one StripState and spreads its texts over the widgets and the announcer. Measuring is kept apart
 * from this: prepareToShow sizes the marquee once, from the first show event or from fitWithin,
 * which then adapts it to the screen. A click on the button leaves as a posted notification, a
 * right click as a signal.
 */
#include "overlay/StatusView.h"

#include "base/Notifications.h"
#include "monitoring/StatusDescriptions.h"
#include "overlay/AccessibleText.h"
#include "overlay/MarqueeView.h"
#include "overlay/OverlayPlacement.h"
#include "overlay/OverlayStyle.h"
#include "overlay/StatusSummary.h"
#include "overlay/TrafficLight.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace kelvo {

// The children all have this view as parent, so Qt deletes them with it. The timestamp label
// starts with a placeholder shaped like a real stamp until the first update replaces it.
StatusView::StatusView(QWidget* parent)
    : QWidget(parent), m_light1(new TrafficLight(this)), m_light2(new TrafficLight(this)),
      m_light3(new TrafficLight(this)),
      m_timestampLabel(new QLabel(QStringLiteral("0000-00-00 00:00:00 +00:00"), this)),
      m_marquee(new MarqueeView(this)), m_maximizeButton(new QToolButton(this)),
      m_announcer(new StatusAnnouncer(this))
{
    QPalette dimmed = m_timestampLabel->palette();
    dimmed.setColor(QPalette::WindowText, overlayStyle::secondaryTextColor(palette()));
    m_timestampLabel->setPalette(dimmed);
    m_timestampLabel->setFont(overlayStyle::smallSystemFont());
    m_timestampLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_timestampLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_maximizeButton->setText(QStringLiteral("\u25A1"));
    m_maximizeButton->setToolTip(QString::fromUtf8(stripButtonTip));
    m_maximizeButton->setAccessibleName(QString::fromUtf8(stripButtonTip));
    m_maximizeButton->setFocusPolicy(Qt::NoFocus);
    m_maximizeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Some styles (Breeze) make tool buttons taller than the strip: the row would outgrow it.
    m_maximizeButton->setMaximumHeight(int(OverlayPlacement::statusBarThickness));
    // With this policy Qt emits customContextMenuRequested instead of calling the button's own
    // handler; the position is dropped when the signal is passed on.
    m_maximizeButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_maximizeButton, &QToolButton::customContextMenuRequested, this, &StatusView::contextMenuRequested);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Ties the view's size to the row's size hint, so narrowing the marquee in fitWithin narrows
    // the whole strip.
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget* item :
         std::initializer_list<QWidget*>{m_light1, m_light2, m_light3, m_timestampLabel, m_marquee, m_maximizeButton})
        row->addWidget(item, 0, Qt::AlignVCenter);

    connect(m_maximizeButton, &QToolButton::clicked, this, &StatusView::didTapMaximize);
}

StatusView::~StatusView() = default;

QAbstractButton* StatusView::maximizeButton() const
{
    return m_maximizeButton;
}

void StatusView::bindTo(std::shared_ptr<ServiceChecker> serviceChecker)
{
    // Stored first, as the lines below read it. The checker must not be null: its center is used
    // straight away.
    m_checker = std::move(serviceChecker);
    m_statusObservation = m_checker->center().addObserver(
        ServiceChecker::statusDidChangeNotification, m_checker.get(), [this](const Notification&) { updateLights(); });
    updateLights();
}

std::string StatusView::aggregateStatusSummary() const
{
    if (!m_checker)
        return std::string(noStatusSummary);
    return kelvo::aggregateStatusSummary(m_checker->snapshot(), m_checker->config());
}

QWidget* StatusView::hitTest(const QPoint& point) const
{
    // childAt gives null where no child lies under the point, and the cast passes null through, so
    // gaps, lamps and labels all end as null.
    QWidget* hit = childAt(point);
    return qobject_cast<QAbstractButton*>(hit) ? hit : nullptr;
}

std::vector<QWidget*> StatusView::pointerViews() const
{
    return {m_light1, m_light2, m_light3, m_maximizeButton};
}

QRect StatusView::canvasRect(const QWidget* view) const
{
    return QRect(view->mapTo(window(), QPoint(0, 0)), view->size());
}

void StatusView::updateLights()
{
    if (!m_checker)
        return;
    m_content = m_texts.compose(*m_checker, std::chrono::system_clock::now());
    // Same order as the lamps in StripState: svc, k3s, k3d. The loop pairs them by index alone.
    TrafficLight* const lights[] = {m_light1, m_light2, m_light3};
    QStringList changes;
    for (std::size_t i = 0; i < m_content.lamps.size(); ++i) {
        const StripState::Lamp& lamp = m_content.lamps[i];
        lights[i]->setToolTip(QString::fromStdString(lamp.tip));
        // Only lamps for which setStatus answers true are spoken of; two of them become one
        // announcement, joined by a full stop.
        if (lights[i]->setStatus(lamp.state, lamp.spoken, lamp.tip))
            changes << QString::fromStdString(lamp.spoken);
    }
    m_timestampLabel->setText(QString::fromStdString(m_content.stamp));
    m_timestampLabel->setToolTip(QString::fromStdString(m_content.stampTip));
    // The visible stamp carries direction controls, so a screen reader gets a version without
    // them.
    accessibleText::describe(m_timestampLabel, QString::fromStdString(spokenStamp(m_content.stamp)));
    // An unchanged summary leaves the marquee scrolling where it is; a changed one starts over at
    // the left.
    m_marquee->setText(m_content.summary);
    m_marquee->setToolTip(QString::fromStdString(m_content.summary));
    accessibleText::describe(m_marquee, QString::fromStdString(m_content.summary));
    // The first update only fills the strip; later changes of a light are said.
    if (std::exchange(m_shownOnce, true))
        m_announcer->announce(changes.join(QStringLiteral(". ")));
    update();
}

void StatusView::prepareToShow()
{
    // The width doubles as the mark that measuring is done: it is 0 until then and afterwards
    // keeps the full width, even when fitWithin narrows the widget.
    if (m_marqueeWidth > 0)
        return;
    // The marquee shows about 64 characters of its monospaced text at a time.
    const QFontMetricsF metrics(overlayStyle::smallMonospacedFont());
    // Rounded up so that the last character is not cut: at 6.6 pixels a digit, 64 digits take
    // 422.4 and the width becomes 423.
    m_marqueeWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(QString(64, QLatin1Char('0')))));
    m_marquee->setFixedSize(m_marqueeWidth, static_cast<int>(std::ceil(metrics.capHeight() * 1.8)));
    m_marquee->prepareToShow();
}

// When fitWithin has prepared the view before, the call here returns at once and leaves a narrowed
// marquee as it is.
bool StatusView::event(QEvent* event)
{
    // Shown by itself, without a controller that prepared it. (Not at polishing: every widget
    // is polished at the first turn of the event loop, shown or not.)
    if (event->type() == QEvent::Show)
        prepareToShow();
    return QWidget::event(event);
}

void StatusView::fitWithin(int width)
{
    prepareToShow();
    // Everything but the marquee, spacing included. Subtracting its present width, not the full
    // one, keeps this right when it was narrowed before.
    const int others = layout()->sizeHint().width() - m_marquee->width();
    const int fewest = static_cast<int>(std::ceil(QFontMetricsF(overlayStyle::smallMonospacedFont()).horizontalAdvance(
        QString(8, QLatin1Char('0')))));
    // With a full width of 423 and 477 for the others, 800 leaves 323 for the marquee, and 1000
    // gives it back 423. Below the minimum of eight digits it shrinks no further, and the row may
    // then exceed the given width.
    const int marquee = std::clamp(width - others, fewest, m_marqueeWidth);
    if (marquee != m_marquee->width())
        m_marquee->setFixedWidth(marquee);
}

void StatusView::setLampSymbols(bool shown)
{
    for (TrafficLight* light : {m_light1, m_light2, m_light3})
        light->setShowsSymbol(shown);
}

void StatusView::setStillMarquee(bool still)
{
    m_marquee->setStill(still);
}

void StatusView::didTapMaximize()
{
    // The view does not switch modes itself; it only posts the request for whoever observes it.
    NotificationCenter::defaultCenter().post(toggleModeNotification);
}

} // namespace kelvo
