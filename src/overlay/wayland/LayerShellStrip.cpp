#include "overlay/wayland/LayerShellStrip.h"

#include "base/Debug.h"
#include "overlay/MarqueeView.h"
#include "overlay/StatusView.h"
#include "overlay/ToolkitScreen.h"
#include "overlay/TransparentContainerView.h"
#include "overlay/wayland/LayerToolTip.h"
#include "platform/PlasmaPanels.h"
#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/SubSurface.h"
#include "platform/wayland/WaylandClient.h"
#include "platform/x11/WorkArea.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvo {

namespace {

constexpr int kStripHeight = int(OverlayPlacement::heightFor(OverlayPlacement::statusBarThickness));
// Between the strip's bottom edge and its tips.
constexpr int kToolTipGap = 2;
constexpr int kFrameMs = 16;

} // namespace

std::unique_ptr<LayerShellStrip> LayerShellStrip::create(const StripContent& content)
{
    // Without a window system of its own (offscreen) the program shows nothing anywhere.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland"))
        return nullptr;
    auto client = wayland::WaylandClient::connectWithLayerShell();
    if (!client)
        return nullptr;
    return std::unique_ptr<LayerShellStrip>(new LayerShellStrip(std::move(client), content));
}

LayerShellStrip::LayerShellStrip(std::unique_ptr<wayland::WaylandClient> client, const StripContent& content)
    : m_client(std::move(client)), m_canvas(std::make_unique<QWidget>()), m_statusView(content.statusView),
      m_tips(HoverToolTip::Display{[this](QWidget* view) { return showTip(view); }, [this] { m_toolTip->hide(); }})
{
    // The widgets lay out and paint as if shown; their pixels go to the layer surface.
    m_canvas->setAttribute(Qt::WA_DontShowOnScreen);
    m_canvas->setAttribute(Qt::WA_TranslucentBackground);
    m_canvas->setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(m_canvas.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content.container);
    dlog([] { return "OverlayWindow initialized (borderless, transparent, accepts mouse moved events)"; });
    watchPaints(m_canvas.get());
    m_toolTip = std::make_unique<LayerToolTip>(*m_client);

    m_renderSoon.setSingleShot(true);
    connect(&m_renderSoon, &QTimer::timeout, this, &LayerShellStrip::frame);
    connect(m_statusView->marquee(), &MarqueeView::stripChanged, this, [this] {
        m_marqueeStripDirty = true;
        schedule();
    });
    connect(m_client.get(), &wayland::WaylandClient::outputChanged, this, &LayerShellStrip::followOutput);
    connect(m_client.get(), &wayland::WaylandClient::connectionLost, this, [this] {
        hideSurface();
        m_usableProbe.reset();
        m_usable = QSize();
        emit screenChanged();
    });

    makeProbe();
    // The placement made right after creation needs the usable area.
    m_client->roundtrip();
}

void LayerShellStrip::makeProbe()
{
    m_output = m_client->primaryOutput();
    m_usable = QSize();
    wayland::LayerSurface::Options probe;
    probe.layer = wayland::LayerSurface::Layer::background;
    probe.anchor = wayland::LayerSurface::top | wayland::LayerSurface::bottom | wayland::LayerSurface::left;
    // One pixel wide and anchored to three edges: sway 1.7 aborts on a surface sized 0 x 0
    // and anchored to all four.
    probe.size = QSize(1, 0);
    probe.nameSpace = "kelvostatus-usable-area";
    probe.output = m_output;
    m_usableProbe = std::make_unique<wayland::LayerSurface>(
        *m_client, probe,
        wayland::LayerSurface::Callbacks{[this](QSize size) { usableAreaConfigured(size); }, {}, {}, {}});
}

void LayerShellStrip::followOutput()
{
    if (m_client->primaryOutput() != m_output) {
        // Another output is the primary now, or the strip's went away: start over on it.
        const bool shown = hasSurface();
        hideSurface();
        makeProbe();
        m_client->roundtrip();
        if (shown)
            showSurface();
    }
    // A new scale or size of the output may call for the other way of moving the marquee.
    m_marqueeStripDirty = true;
    schedule();
    emit screenChanged();
}

LayerShellStrip::~LayerShellStrip()
{
    hide();
    m_canvas.reset();
    m_toolTip.reset();
    m_usableProbe.reset();
}

std::optional<ScreenGeometry> LayerShellStrip::geometryFrom(QSize output, QSize usable, int topInset)
{
    if (output.isEmpty() || usable.isEmpty())
        return std::nullopt;
    const PlacementRect frame{0, 0, double(output.width()), double(output.height())};
    // The panels at the top take what the usable area lacks.
    const int panels = std::max({output.height() - usable.height(), topInset, 0});
    const PlacementRect visible{0, 0, double(output.width()), double(output.height() - panels)};
    return ScreenGeometry{frame, visible};
}

int LayerShellStrip::topInsetOn(const QRect& output, const QRect& workArea)
{
    return toolkitScreen::topPanelOn(output, {}, workArea);
}

int LayerShellStrip::extraTopMargin(QSize output, QSize usable, int topInset)
{
    return std::max(0, topInset - std::max(0, output.height() - usable.height()));
}

std::optional<ScreenGeometry> LayerShellStrip::screenGeometry() const
{
    return geometryFrom(m_client->outputSize(), m_usable, panelsTopInset());
}

int LayerShellStrip::panelsTopInset() const
{
    const int compositor = m_usable.isEmpty() ? 0 : m_client->outputSize().height() - m_usable.height();
    const int reserved = std::max({x11TopInset(), compositor, 0});
    // A floating Plasma 6 panel shows below the edge it reserves.
    return reserved > 0 ? reserved + plasmaPanels::topFloatingGapNow() : reserved;
}

int LayerShellStrip::x11TopInset() const
{
    // Only where a screen of the toolkit is the strip's output (same place, same size).
    const QRect output = m_client->outputRect();
    const auto screens = QGuiApplication::screens();
    const auto screen =
        std::find_if(screens.begin(), screens.end(), [&](const QScreen* s) { return s->geometry() == output; });
    if (screen == screens.end())
        return 0;
    // The toolkit leaves a work area that spans several screens out of their available
    // geometry (KWin's with two outputs): it is read whole here.
    if (const std::optional<QRect> area = x11::workArea(); area && (*screen)->devicePixelRatio() == 1)
        return topInsetOn(output, *area);
    return (*screen)->availableGeometry().top() - output.top();
}

int LayerShellStrip::topMargin() const
{
    return extraTopMargin(m_client->outputSize(), m_usable, panelsTopInset());
}

void LayerShellStrip::showSurface()
{
    if (!m_client->isConnected())
        return;
    const int margin = topMargin();
    if (m_surface) {
        if (margin != m_appliedTopMargin) {
            m_appliedTopMargin = margin;
            m_surface->setMargins(QMargins(0, margin, 0, 0));
        }
        return;
    }
    m_appliedTopMargin = margin;
    m_statusView->marquee()->setPacedExternally(true);
    wayland::LayerSurface::Options options;
    options.layer = wayland::LayerSurface::Layer::top;
    options.anchor = wayland::LayerSurface::top | wayland::LayerSurface::left | wayland::LayerSurface::right;
    options.size = QSize(0, kStripHeight);
    options.exclusiveZone = 0;
    options.margins = QMargins(0, margin, 0, 0);
    // KWin makes a top-layer surface named "dock" a panel: above windows, below the panels'
    // popups (any other name lies above those). wlroots compositors place it by its layer alone.
    options.nameSpace = "dock";
    options.output = m_output;
    m_appliedInput.clear();
    m_inputDirty = true;
    m_surface = std::make_unique<wayland::LayerSurface>(
        *m_client, options,
        wayland::LayerSurface::Callbacks{[this](QSize size) { configured(size); }, [this] { frame(); },
                                         [this](const wayland::PointerEvent& event) { pointer(event); },
                                         [this] { QTimer::singleShot(0, this, &LayerShellStrip::hideSurface); }});
    m_marquee = wayland::SubSurface::create(*m_client, *m_surface, [this] { frame(); });
}

void LayerShellStrip::setFrame(const PlacementRect& frame)
{
    m_canvas->move(toolkitScreen::rounded(toolkitScreen::toToolkit(frame)).topLeft());
}

void LayerShellStrip::show()
{
    m_canvas->show();
    m_canvas->raise();
    m_canvas->layout()->activate();
    showSurface();
}

void LayerShellStrip::hide()
{
    m_canvas->hide();
    hideSurface();
}

bool LayerShellStrip::isShown() const
{
    return m_canvas->isVisible();
}

void LayerShellStrip::hideSurface()
{
    m_tips.clear();
    m_pressed = nullptr;
    m_renderSoon.stop();
    m_marquee.reset();
    m_marqueeStripDirty = true;
    m_surface.reset();
    m_damage = QRegion();
    m_statusView->marquee()->setPacedExternally(false);
}

int LayerShellStrip::commits() const
{
    return (m_surface ? m_surface->commits() : 0) + (m_marquee ? m_marquee->commits() : 0);
}

bool LayerShellStrip::isToolTipShown() const
{
    return m_toolTip->isShown();
}

void LayerShellStrip::watchPaints(QWidget* widget)
{
    widget->installEventFilter(this);
    for (QObject* child : widget->children()) {
        if (auto* childWidget = qobject_cast<QWidget*>(child))
            watchPaints(childWidget);
    }
}

bool LayerShellStrip::eventFilter(QObject* watched, QEvent* event)
{
    // What the toolkit repaints is what changed; render() below paints too, and is not news.
    switch (event->type()) {
    case QEvent::Paint:
        if (!m_rendering && m_surface) {
            auto* widget = static_cast<QWidget*>(watched);
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            damage(widget == m_canvas.get() ? region : region.translated(widget->mapTo(m_canvas.get(), QPoint(0, 0))));
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        // The row moved as a whole (a new text width, a new surface size): draw it all again,
        // whether or not the toolkit repaints its own copy.
        if (m_surface) {
            m_inputDirty = true;
            damage(QRegion(m_canvas->rect()));
        }
        break;
    case QEvent::ChildAdded:
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            watchPaints(child);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void LayerShellStrip::usableAreaConfigured(QSize size)
{
    if (size == m_usable)
        return;
    const bool first = m_usable.isEmpty();
    m_usable = size;
    if (!first)
        emit screenChanged();
}

void LayerShellStrip::configured(QSize size)
{
    if (size.isEmpty())
        return;
    if (m_canvas->size() != size)
        m_canvas->resize(size);
    m_marqueeStripDirty = true;
    m_inputDirty = true;
    damage(QRegion(QRect(QPoint(0, 0), size)));
}

void LayerShellStrip::damage(const QRegion& region)
{
    m_damage += region;
    schedule();
}

void LayerShellStrip::schedule()
{
    if (m_surface && !m_surface->framePending() && !m_renderSoon.isActive())
        m_renderSoon.start(0);
}

void LayerShellStrip::frame()
{
    if (!m_surface || !m_surface->isConfigured())
        return;
    // While the marquee's own frame callback is out, it comes back here by itself.
    if (!m_marquee || !m_marquee->framePending()) {
        MarqueeView* marquee = m_statusView->marquee();
        marquee->advance();
        if (m_marqueeStripDirty)
            drawMarqueeStrip();
        if (m_marqueeStripSize.isEmpty()) {
            // No picture of it: the view paints it, as it moves.
            if (!marquee->isStill() && !marquee->ticker().currentText().empty())
                m_damage += m_statusView->canvasRect(marquee);
        } else if (m_marqueeStrip.isNull()) {
            moveMarquee();
        }
    }
    // A frame of the marquee's own may come while the strip's is still out.
    if (m_surface->framePending())
        return;
    renderDamage();
    if (!m_marqueeStrip.isNull())
        copyMarquee();
    if (m_damage.isEmpty())
        return;
    if (m_inputDirty) {
        m_inputDirty = false;
        const std::vector<QRect> input = inputRects();
        if (input != m_appliedInput) {
            m_appliedInput = input;
            m_surface->setInputRegion(input);
        }
    }
    if (m_surface->present(m_damage))
        m_damage = QRegion();
    else
        m_renderSoon.start(kFrameMs); // every buffer still with the compositor
}

void LayerShellStrip::renderDamage()
{
    QImage& canvas = m_surface->canvas();
    const QRegion region = m_damage & QRegion(m_surface->rect());
    if (region.isEmpty())
        return;
    // Layouts settle before anything is drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    m_rendering = true;
    QPainter painter(&canvas);
    painter.setClipRegion(region);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(m_surface->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // render() puts the region's top-left corner at the offset given.
    m_canvas->render(&painter, region.boundingRect().topLeft(), region, QWidget::DrawChildren);
    if (m_marquee && m_marquee->isShown()) {
        // The sub-surface alone shows the marquee's pixels, as the view paints all of them.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(m_marquee->place(), Qt::transparent);
    }
    painter.end();
    m_rendering = false;
    // The marquee was drawn at its exact position; the next copy puts the strip's picture back.
    if (!m_marqueeStrip.isNull())
        m_lastMarqueeOffset = QPoint(-1, -1);
}

bool LayerShellStrip::marqueeOnOwnSurface() const
{
    // Two surfaces meet without a seam only where the compositor draws whole pixels of both.
    const double ratio = m_client->outputPixelRatio();
    return m_marquee && ratio == m_surface->scale() && ratio == std::round(ratio);
}

void LayerShellStrip::drawMarqueeStrip()
{
    MarqueeView* marquee = m_statusView->marquee();
    const double scale = m_surface->scale();
    m_marqueeStripDirty = false;
    m_marqueeStrip = QImage();
    m_marqueeStripSize = QSize();
    m_lastMarqueeOffset = QPoint(-1, -1);
    const QSize size = marquee->stripSize(scale);
    if (!size.isEmpty() && marqueeOnOwnSurface()) {
        // Drawn straight into the memory the compositor reads.
        QImage strip = m_marquee->newPicture(size);
        if (!strip.isNull()) {
            marquee->paintStrip(strip, scale);
            m_marqueeStripSize = size;
            return;
        }
    }
    hideMarquee();
    if (size.isEmpty())
        return;
    // Copied into the strip's own buffers, frame by frame.
    m_marqueeStrip = marquee->renderStrip(scale);
    m_marqueeStripSize = m_marqueeStrip.size();
}

QRect LayerShellStrip::bufferPixels(const QRect& place) const
{
    const double scale = m_surface->scale();
    return QRectF(QPointF(place.topLeft()) * scale, QSizeF(place.size()) * scale).toAlignedRect();
}

QRect LayerShellStrip::marqueeSource(const QPoint& offset, const QRect& place) const
{
    // The strip is drawn in buffer pixels, one row per sub-pixel phase.
    const QRect pixels = bufferPixels(place);
    const int rowHeight = m_marqueeStripSize.height() / MarqueeView::blitPhases;
    return QRect(offset, QSize(std::min(pixels.width(), m_marqueeStripSize.width() - offset.x()),
                               std::min(pixels.height(), rowHeight)));
}

void LayerShellStrip::moveMarquee()
{
    MarqueeView* marquee = m_statusView->marquee();
    const auto offset = marquee->stripOffset(m_surface->scale(), m_marqueeStripSize.width());
    const QRect place = m_statusView->canvasRect(marquee).intersected(m_surface->rect());
    if (offset && place != m_marquee->place()) {
        // The strip clears under the new place and moves the sub-surface there with its commit.
        m_damage += QRegion(m_marquee->place()) + place;
        m_marquee->setPlace(place);
        m_lastMarqueeOffset = QPoint(-1, -1);
    }
    if (offset && (*offset == m_lastMarqueeOffset || m_marquee->isBacklogged())) {
        // Frames faster than the text moves, or the compositor still has the last ones: look
        // again a frame later.
        m_renderSoon.start(kFrameMs);
        return;
    }
    const bool wasShown = m_marquee->isShown();
    if (!offset || !m_marquee->show(marqueeSource(*offset, place))) {
        // No picture of this position: the view paints it.
        hideMarquee();
        m_damage += m_statusView->canvasRect(marquee);
        return;
    }
    m_lastMarqueeOffset = *offset;
    if (!wasShown)
        m_damage += place; // the view's own painting goes from under it
}

void LayerShellStrip::copyMarquee()
{
    MarqueeView* marquee = m_statusView->marquee();
    const double scale = m_surface->scale();
    const auto offset = marquee->stripOffset(scale, m_marqueeStrip.width());
    if (!offset) {
        // No picture of this position: the view paints it.
        m_damage += m_statusView->canvasRect(marquee);
        renderDamage();
        return;
    }
    if (*offset == m_lastMarqueeOffset) {
        m_renderSoon.start(kFrameMs);
        return;
    }
    m_lastMarqueeOffset = *offset;
    QImage& canvas = m_surface->canvas();
    const QRect target = m_statusView->canvasRect(marquee).intersected(m_surface->rect());
    const QRect source = marqueeSource(*offset, target);
    const QPoint at = (bufferPixels(target) & canvas.rect()).topLeft();
    const int rows = std::min(source.height(), canvas.height() - at.y());
    const std::size_t bytes = std::size_t(std::min(source.width(), canvas.width() - at.x())) * 4;
    for (int row = 0; row < rows; ++row) {
        const uchar* from = m_marqueeStrip.constScanLine(source.y() + row) + std::size_t(source.x()) * 4;
        std::memcpy(canvas.scanLine(at.y() + row) + std::size_t(at.x()) * 4, from, bytes);
    }
    m_damage += target;
}

void LayerShellStrip::hideMarquee()
{
    if (!m_marquee || !m_marquee->isShown())
        return;
    m_marquee->hide();
    m_lastMarqueeOffset = QPoint(-1, -1);
    // The view paints it in the strip again.
    m_damage += m_marquee->place();
}

std::vector<QRect> LayerShellStrip::inputRects() const
{
    std::vector<QRect> rects;
    for (QWidget* widget : m_statusView->pointerViews()) {
        if (widget->isVisibleTo(m_canvas.get()))
            rects.push_back(m_statusView->canvasRect(widget));
    }
    return rects;
}

QWidget* LayerShellStrip::targetAt(const QPointF& position) const
{
    const QPoint point = position.toPoint();
    for (QWidget* widget : m_statusView->pointerViews()) {
        if (m_statusView->canvasRect(widget).contains(point))
            return widget;
    }
    return nullptr;
}

void LayerShellStrip::pointer(const wayland::PointerEvent& event)
{
    using Type = wayland::PointerEvent::Type;
    QWidget* target = event.type == Type::leave ? nullptr : targetAt(event.position);
    m_tips.hover(target);
    auto* button = m_statusView->maximizeButton();
    if (event.type == Type::press && target == button) {
        if (event.button == Qt::LeftButton) {
            m_pressed = button;
            button->setDown(true);
        } else if (event.button == Qt::RightButton) {
            m_tips.dismiss();
            // The menu runs its own loop: not from inside this connection's event handling.
            QTimer::singleShot(0, button, [button] { emit button->customContextMenuRequested(QPoint()); });
        }
    } else if (event.type == Type::release && event.button == Qt::LeftButton && m_pressed) {
        m_pressed = nullptr;
        button->setDown(false);
        if (target == button)
            QTimer::singleShot(0, button, [button] { button->click(); });
    } else if (event.type == Type::leave && m_pressed) {
        m_pressed = nullptr;
        button->setDown(false);
    }
}

bool LayerShellStrip::showTip(QWidget* view)
{
    const int left = m_statusView->canvasRect(view).x();
    m_toolTip->show(view->toolTip(), left, m_appliedTopMargin + kStripHeight + kToolTipGap, m_output);
    return true;
}

} // namespace kelvo
