/*
 * Shows a text in a small layer surface of its own. show() only creates the surface, sized by a
 * throwaway label; drawing waits until the surface calls back with a size. draw() then renders a
 * second, equal label from the kept text into the canvas and presents all of it.
 */
#include "overlay/wayland/LayerToolTip.h"

#include "platform/wayland/LayerSurface.h"

#include <QLabel>
#include <QPainter>
#include <QToolTip>

namespace kelvo {

namespace {

// The tip's label as the toolkit's own tips look: their palette, font and a thin rim.
std::unique_ptr<QLabel> tipLabel(const QString& text)
{
    auto label = std::make_unique<QLabel>(text);
    label->setPalette(QToolTip::palette());
    label->setFont(QToolTip::font());
    label->setForegroundRole(QPalette::ToolTipText);
    label->setBackgroundRole(QPalette::ToolTipBase);
    label->setAutoFillBackground(true);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setMargin(3);
    label->setTextFormat(Qt::PlainText);
    // The label is never shown, so it is polished by hand: its size hint depends on the style and
    // font that polishing settles.
    label->ensurePolished();
    label->resize(label->sizeHint());
    return label;
}

} // namespace

LayerToolTip::LayerToolTip(wayland::WaylandClient& client) : m_client(client) {}

LayerToolTip::~LayerToolTip() = default;

void LayerToolTip::show(const QString& text, int left, int top, wl_output* output)
{
    // At most one tip surface exists, and m_text always belongs to it.
    hide();
    m_text = text;
    wayland::LayerSurface::Options options;
    options.layer = wayland::LayerSurface::Layer::top;
    options.anchor = wayland::LayerSurface::top | wayland::LayerSurface::left;
    options.size = tipLabel(text)->size();
    // Margins count from the two anchored edges: left 40 and top 28 put the tip's corner 40 to the
    // right of and 28 below the usable area's corner.
    options.margins = QMargins(left, top, 0, 0);
    options.nameSpace = "kelvostatus-tip";
    options.output = output;
    m_surface = std::make_unique<wayland::LayerSurface>(
        m_client, options, wayland::LayerSurface::Callbacks{[this](QSize) { draw(); }, {}, {}, [this] { hide(); }});
}

void LayerToolTip::hide()
{
    m_surface.reset();
    m_text.clear();
}

void LayerToolTip::draw()
{
    QImage& canvas = m_surface->canvas();
    if (canvas.isNull())
        return;
    canvas.fill(Qt::transparent);
    tipLabel(m_text)->render(&canvas);
    m_surface->present(QRegion(m_surface->rect()));
}

} // namespace kelvo
