/*
 * Shows a checker's results as three rows of lamp and text, with a timestamp beside them. bindTo
 * subscribes to the checker's change notification, and each one runs updateUI, which fills labels,
 * lamps and accessible texts from one snapshot and passes on the words of the lamps that changed.
 * New texts change the size hints, so updateUI ends in layoutContent, which places the timestamp
 * and the rows by hand; resizes and layout requests lead there too.
 */
#include "windows/AppStatusView.h"

#include "monitoring/StatusDescriptions.h"
#include "overlay/AccessibleText.h"
#include "overlay/OverlayStyle.h"
#include "overlay/StatusSummary.h"
#include "overlay/TrafficLight.h"
#include "windows/ElidedLabel.h"
#include "windows/StatusRows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>

namespace kelvo {

namespace {

constexpr int rowsLeading = 20;
// Also the margin below the content in sizeHint().
constexpr int rowsTop = 24;
constexpr int timestampTrailing = 16;
constexpr int timestampTop = 10;
constexpr int timestampGap = 12;

// The regular control size, in logical pixels like the strip's small size.
constexpr int regularFontPixelSize = 13;

// The widget has no parent yet: adding it to the rows' layout gives it one, as its own layout does
// for the lamp and the label. Only the label has a stretch, so it takes the width that the lamp
// leaves.
QWidget* row(TrafficLight* light, ElidedLabel* label)
{
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(light, 0, Qt::AlignVCenter);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    return widget;
}

} // namespace

AppStatusView::AppStatusView(QWidget* parent)
    : QWidget(parent), m_lightSvc(new TrafficLight), m_lightK3s(new TrafficLight), m_lightLocal(new TrafficLight),
      m_labelSvc(new ElidedLabel), m_labelK3s(new ElidedLabel), m_labelLocal(new ElidedLabel),
      m_timestampLabel(new QLabel(QString::fromUtf8(timestampPlaceholder))), m_rows(new QWidget(this)), m_announcer(new StatusAnnouncer(this))
{
    m_lightSvc->setObjectName("lightSvc");
    m_lightK3s->setObjectName("lightK3s");
    m_lightLocal->setObjectName("lightLocal");
    m_labelSvc->setObjectName("labelSvc");
    m_labelK3s->setObjectName("labelK3s");
    m_labelLocal->setObjectName("labelLocal");
    m_timestampLabel->setObjectName("timestampLabel");

    // Made without a parent and held by no layout, the label gets its owner and its place in the
    // panel here.
    m_timestampLabel->setParent(this);
    m_timestampLabel->setFont(overlayStyle::smallSystemFont());
    m_timestampLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_timestampLabel->setForegroundRole(QPalette::PlaceholderText);

    for (ElidedLabel* label : {m_labelSvc, m_labelK3s, m_labelLocal})
        label->setFont(overlayStyle::systemFont(regularFontPixelSize));

    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    rows->addWidget(row(m_lightSvc, m_labelSvc), 0, Qt::AlignLeft);
    rows->addWidget(row(m_lightK3s, m_labelK3s), 0, Qt::AlignLeft);
    rows->addWidget(row(m_lightLocal, m_labelLocal), 0, Qt::AlignLeft);
    layoutContent();
}

// Members go in reverse order of declaration, so the observation ends before the checker it was
// made on is let go.
AppStatusView::~AppStatusView() = default;

void AppStatusView::bindTo(std::shared_ptr<ServiceChecker> serviceChecker)
{
    // Dropped before m_checker is replaced, since it belongs to the old checker. With a null
    // checker no new one follows, and updateUI returns early, leaving the last texts standing.
    m_observation.reset();
    m_checker = std::move(serviceChecker);
    if (m_checker) {
        m_observation = m_checker->center().addObserver(
            ServiceChecker::statusDidChangeNotification, m_checker.get(), [this](const Notification&) { updateUI(); });
    }
    // Shows the present state at once instead of waiting for the first notification.
    updateUI();
}

void AppStatusView::updateUI()
{
    if (!m_checker)
        return;
    const std::string stamp = m_stamp.text(std::chrono::system_clock::now());
    m_timestampLabel->setText(QString::fromStdString(stamp));
    accessibleText::describe(m_timestampLabel, QString::fromStdString(spokenStamp(stamp)));

    // Rows, tips and names from one snapshot, as the strip does.
    const StatusSnapshot status = m_checker->snapshot();
    const StatusRows rows = statusRows(status, RowAddresses::from(m_checker->config()));
    const LampTexts lamps = lampTexts(status, m_checker->config());
    QStringList changes;
    const std::tuple<TrafficLight*, ElidedLabel*, const StatusRow*, const LampText*> lines[] = {
        {m_lightSvc, m_labelSvc, &rows.svc, &lamps.svc},
        {m_lightK3s, m_labelK3s, &rows.k3s, &lamps.k3s},
        {m_lightLocal, m_labelLocal, &rows.local, &lamps.local},
    };
    for (const auto& [light, label, row, lamp] : lines) {
        label->setText(QString::fromStdString(row->text));
        label->setToolTip(QString::fromStdString(lamp->tip));
        // The row is read as the lamp's name: the state in words, without the marks.
        accessibleText::describe(label, QString::fromStdString(lamp->spoken), QString::fromStdString(lamp->tip));
        // setStatus tells whether to report this lamp; up to three spoken texts are gathered and
        // joined into one announcement.
        if (light->setStatus(lamp->light, lamp->spoken, lamp->tip))
            changes << QString::fromStdString(lamp->spoken);
    }
    // exchange returns the old value, so the first filling of the panel is not announced and later
    // ones are.
    if (std::exchange(m_shownOnce, true))
        m_announcer->announce(changes.join(QStringLiteral(". ")));
    layoutContent();
}

void AppStatusView::setLampSymbols(bool shown)
{
    for (TrafficLight* light : {m_lightSvc, m_lightK3s, m_lightLocal})
        light->setShowsSymbol(shown);
}

// With rows of 200 x 70 and a stamp of 120 x 14, the width is 20 + 200 + 12 + 120 + 16 = 368 and
// the height max(24 + 70, 10 + 14) + 24 = 118.
QSize AppStatusView::sizeHint() const
{
    const QSize rows = m_rows->sizeHint();
    const QSize stamp = m_timestampLabel->sizeHint();
    return {rowsLeading + rows.width() + timestampGap + stamp.width() + timestampTrailing,
            std::max(rowsTop + rows.height(), timestampTop + stamp.height()) + rowsTop};
}

QSize AppStatusView::minimumSizeHint() const
{
    // Lets a parent layout make the panel smaller than its hint; layoutContent() then narrows the
    // rows.
    return {0, 0};
}

bool AppStatusView::event(QEvent* event)
{
    // The view has no layout of its own, so a child's changed size hint has to be answered here.
    if (event->type() == QEvent::LayoutRequest)
        layoutContent();
    return QWidget::event(event);
}

void AppStatusView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

// The timestamp keeps its natural width at the top right; the rows take what is left of the
// width, at least 12 away from it, and their labels cut their text at the tail.
void AppStatusView::layoutContent()
{
    const QSize stamp = m_timestampLabel->sizeHint();
    const int stampX = width() - timestampTrailing - stamp.width();
    m_timestampLabel->setGeometry(stampX, timestampTop, stamp.width(), stamp.height());

    const QSize rows = m_rows->sizeHint();
    // At width 400 with a stamp 120 wide, stampX is 264 and room 232: rows that want 300 get 232,
    // rows that want 200 keep 200. At width 150 the difference is -18, and the rows get no width.
    const int room = std::max(0, stampX - timestampGap - rowsLeading);
    m_rows->setGeometry(rowsLeading, rowsTop, std::min(rows.width(), room), rows.height());
}

} // namespace kelvo
