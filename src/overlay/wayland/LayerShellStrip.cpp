#include "overlay/wayland/LayerShellStrip.h"

#include "base/Debug.h"
#include "overlay/MarqueeView.h"
#include "overlay/StatusView.h"
#include "overlay/ToolkitScreen.h"
#include "overlay/TransparentContainerView.h"
#include "overlay/wayland/CanvasChanges.h"
#include "overlay/wayland/LayerStripMarquee.h"
#include "overlay/wayland/LayerStripPlacement.h"
#include "overlay/wayland/LayerStripPointer.h"
#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/WaylandClient.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>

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
    : m_client(std::move(client)), m_canvas(std::make_unique<QWidget>()), m_statusView(content.statusView)
{
    // The widgets lay out and paint as if shown; their pixels go to the layer surface.
    m_canvas->setAttribute(Qt::WA_DontShowOnScreen);
    m_canvas->setAttribute(Qt::WA_TranslucentBackground);
    m_canvas->setAttribute(Qt::WA_QuitOnClose, false);
    auto* layout = new QVBoxLayout(m_canvas.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content.container);
    dlog([] { return "OverlayWindow initialized (borderless, transparent, accepts mouse moved events)"; });
    // What the toolkit repaints is what changed; renderDamage() paints too, and is not news.
    CanvasChanges::Callbacks changes;
    changes.painted = [this](const QRegion& region) {
        if (!m_rendering && m_surface)
            damage(region);
    };
    changes.moved = [this] {
        // The row moved as a whole (a new text width, a new surface size): draw it all again,
        // whether or not the toolkit repaints its own copy.
        if (m_surface) {
            m_inputDirty = true;
            damage(QRegion(m_canvas->rect()));
        }
    };
    m_canvasChanges = std::make_unique<CanvasChanges>(*m_canvas, std::move(changes));
    m_pointer = std::make_unique<LayerStripPointer>(*m_client, *m_statusView, *m_canvas, [this] {
        return LayerStripPointer::TipPlace{m_appliedTopMargin + kStripHeight + kToolTipGap, m_placement->output()};
    });
    m_marquee = std::make_unique<LayerStripMarquee>(*m_client, *m_statusView);
    m_placement = std::make_unique<LayerStripPlacement>(*m_client, [this] { emit screenChanged(); });

    m_renderSoon.setSingleShot(true);
    connect(&m_renderSoon, &QTimer::timeout, this, &LayerShellStrip::frame);
    connect(m_statusView->marquee(), &MarqueeView::stripChanged, this, [this] {
        m_marquee->invalidate();
        schedule();
    });
    connect(m_client.get(), &wayland::WaylandClient::outputChanged, this, &LayerShellStrip::followOutput);
    connect(m_client.get(), &wayland::WaylandClient::connectionLost, this, [this] {
        hideSurface();
        m_placement->forget();
        emit screenChanged();
    });

    m_placement->probePrimaryOutput();
    // The placement made right after creation needs the usable area.
    m_client->roundtrip();
}

void LayerShellStrip::followOutput()
{
    if (m_placement->primaryOutputMoved()) {
        // Another output is the primary now, or the strip's went away: start over on it.
        const bool shown = hasSurface();
        hideSurface();
        m_placement->probePrimaryOutput();
        m_client->roundtrip();
        if (shown)
            showSurface();
    }
    // A new scale or size of the output may call for the other way of moving the marquee.
    m_marquee->invalidate();
    schedule();
    emit screenChanged();
}

LayerShellStrip::~LayerShellStrip()
{
    hide();
    m_canvas.reset();
    m_pointer.reset();
    m_placement.reset();
}

std::optional<ScreenGeometry> LayerShellStrip::screenGeometry() const
{
    return m_placement->screenGeometry();
}

void LayerShellStrip::showSurface()
{
    if (!m_client->isConnected())
        return;
    const int margin = m_placement->topMargin();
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
    options.output = m_placement->output();
    m_appliedInput.clear();
    m_inputDirty = true;
    m_surface = std::make_unique<wayland::LayerSurface>(
        *m_client, options,
        wayland::LayerSurface::Callbacks{[this](QSize size) { configured(size); }, [this] { frame(); },
                                         [this](const wayland::PointerEvent& event) { m_pointer->handle(event); },
                                         [this] { QTimer::singleShot(0, this, &LayerShellStrip::hideSurface); }});
    m_marquee->attach(*m_surface, [this] { frame(); });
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
    m_pointer->clear();
    m_renderSoon.stop();
    m_marquee->detach();
    m_surface.reset();
    m_damage = QRegion();
    m_statusView->marquee()->setPacedExternally(false);
}

int LayerShellStrip::commits() const
{
    return (m_surface ? m_surface->commits() : 0) + m_marquee->commits();
}

std::vector<QRect> LayerShellStrip::inputRects() const
{
    return m_pointer->inputRects();
}

QWidget* LayerShellStrip::hoveredView() const
{
    return m_pointer->hoveredView();
}

bool LayerShellStrip::isToolTipShown() const
{
    return m_pointer->isToolTipShown();
}

void LayerShellStrip::configured(QSize size)
{
    if (size.isEmpty())
        return;
    if (m_canvas->size() != size)
        m_canvas->resize(size);
    m_marquee->invalidate();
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
    using Step = LayerStripMarquee::Step;
    // While the marquee's own frame callback is out, it comes back here by itself.
    if (!m_marquee->framePending() && m_marquee->advance(m_damage) == Step::later)
        m_renderSoon.start(kFrameMs);
    // A frame of the marquee's own may come while the strip's is still out.
    if (m_surface->framePending())
        return;
    renderDamage();
    if (m_marquee->copies()) {
        const Step copied = m_marquee->copy(m_damage);
        if (copied == Step::repaint)
            renderDamage();
        else if (copied == Step::later)
            m_renderSoon.start(kFrameMs);
    }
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
    if (const QRect shown = m_marquee->shownPlace(); !shown.isEmpty()) {
        // The sub-surface alone shows the marquee's pixels, as the view paints all of them.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(shown, Qt::transparent);
    }
    painter.end();
    m_rendering = false;
    // The marquee was drawn at its exact position; the next copy puts the strip's picture back.
    m_marquee->stripRendered();
}

} // namespace kelvo
