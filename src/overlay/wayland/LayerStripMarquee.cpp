#include "overlay/wayland/LayerStripMarquee.h"

#include "overlay/MarqueeView.h"
#include "overlay/StatusView.h"
#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/SubSurface.h"
#include "platform/wayland/WaylandClient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvo {

LayerStripMarquee::LayerStripMarquee(wayland::WaylandClient& client, StatusView& statusView)
    : m_client(client), m_statusView(statusView), m_view(*statusView.marquee())
{
}

LayerStripMarquee::~LayerStripMarquee() = default;

void LayerStripMarquee::attach(wayland::LayerSurface& surface, std::function<void()> frameDone)
{
    m_surface = &surface;
    m_subSurface = wayland::SubSurface::create(m_client, surface, std::move(frameDone));
}

void LayerStripMarquee::detach()
{
    m_subSurface.reset();
    m_surface = nullptr;
    m_stripDirty = true;
}

int LayerStripMarquee::commits() const
{
    return m_subSurface ? m_subSurface->commits() : 0;
}

bool LayerStripMarquee::framePending() const
{
    return m_subSurface && m_subSurface->framePending();
}

LayerStripMarquee::Step LayerStripMarquee::advance(QRegion& damage)
{
    m_view.advance();
    if (m_stripDirty)
        drawStrip(damage);
    if (m_stripSize.isEmpty()) {
        // No picture of it: the view paints it, as it moves.
        if (!m_view.isStill() && !m_view.ticker().currentText().empty())
            damage += m_statusView.canvasRect(&m_view);
        return Step::done;
    }
    return m_strip.isNull() ? move(damage) : Step::done;
}

bool LayerStripMarquee::onOwnSurface() const
{
    // Two surfaces meet without a seam only where the compositor draws whole pixels of both.
    const double ratio = m_client.outputPixelRatio();
    return m_subSurface && ratio == m_surface->scale() && ratio == std::round(ratio);
}

void LayerStripMarquee::drawStrip(QRegion& damage)
{
    const double scale = m_surface->scale();
    m_stripDirty = false;
    m_strip = QImage();
    m_stripSize = QSize();
    m_lastOffset = QPoint(-1, -1);
    const QSize size = m_view.stripSize(scale);
    if (!size.isEmpty() && onOwnSurface()) {
        // Drawn straight into the memory the compositor reads.
        QImage strip = m_subSurface->newPicture(size);
        if (!strip.isNull()) {
            m_view.paintStrip(strip, scale);
            m_stripSize = size;
            return;
        }
    }
    hide(damage);
    if (size.isEmpty())
        return;
    // Copied into the strip's own buffers, frame by frame.
    m_strip = m_view.renderStrip(scale);
    m_stripSize = m_strip.size();
}

QRect LayerStripMarquee::bufferPixels(const QRect& place) const
{
    const double scale = m_surface->scale();
    return QRectF(QPointF(place.topLeft()) * scale, QSizeF(place.size()) * scale).toAlignedRect();
}

QRect LayerStripMarquee::source(const QPoint& offset, const QRect& place) const
{
    // The strip is drawn in buffer pixels, one row per sub-pixel phase.
    const QRect pixels = bufferPixels(place);
    const int rowHeight = m_stripSize.height() / MarqueeView::blitPhases;
    return QRect(offset, QSize(std::min(pixels.width(), m_stripSize.width() - offset.x()),
                               std::min(pixels.height(), rowHeight)));
}

LayerStripMarquee::Step LayerStripMarquee::move(QRegion& damage)
{
    const auto offset = m_view.stripOffset(m_surface->scale(), m_stripSize.width());
    const QRect place = m_statusView.canvasRect(&m_view).intersected(m_surface->rect());
    if (offset && place != m_subSurface->place()) {
        // The strip clears under the new place and moves the sub-surface there with its commit.
        damage += QRegion(m_subSurface->place()) + place;
        m_subSurface->setPlace(place);
        m_lastOffset = QPoint(-1, -1);
    }
    if (offset && (*offset == m_lastOffset || m_subSurface->isBacklogged())) {
        // Frames faster than the text moves, or the compositor still has the last ones: look
        // again a frame later.
        return Step::later;
    }
    const bool wasShown = m_subSurface->isShown();
    if (!offset || !m_subSurface->show(source(*offset, place))) {
        // No picture of this position: the view paints it.
        hide(damage);
        damage += m_statusView.canvasRect(&m_view);
        return Step::done;
    }
    m_lastOffset = *offset;
    if (!wasShown)
        damage += place; // the view's own painting goes from under it
    return Step::done;
}

LayerStripMarquee::Step LayerStripMarquee::copy(QRegion& damage)
{
    const double scale = m_surface->scale();
    const auto offset = m_view.stripOffset(scale, m_strip.width());
    if (!offset) {
        // No picture of this position: the view paints it.
        damage += m_statusView.canvasRect(&m_view);
        return Step::repaint;
    }
    if (*offset == m_lastOffset)
        return Step::later;
    m_lastOffset = *offset;
    QImage& canvas = m_surface->canvas();
    const QRect target = m_statusView.canvasRect(&m_view).intersected(m_surface->rect());
    const QRect from = source(*offset, target);
    const QPoint at = (bufferPixels(target) & canvas.rect()).topLeft();
    const int rows = std::min(from.height(), canvas.height() - at.y());
    const std::size_t bytes = std::size_t(std::min(from.width(), canvas.width() - at.x())) * 4;
    for (int row = 0; row < rows; ++row) {
        const uchar* line = m_strip.constScanLine(from.y() + row) + std::size_t(from.x()) * 4;
        std::memcpy(canvas.scanLine(at.y() + row) + std::size_t(at.x()) * 4, line, bytes);
    }
    damage += target;
    return Step::done;
}

QRect LayerStripMarquee::shownPlace() const
{
    return m_subSurface && m_subSurface->isShown() ? m_subSurface->place() : QRect();
}

void LayerStripMarquee::stripRendered()
{
    if (!m_strip.isNull())
        m_lastOffset = QPoint(-1, -1);
}

void LayerStripMarquee::hide(QRegion& damage)
{
    if (!m_subSurface || !m_subSurface->isShown())
        return;
    m_subSurface->hide();
    m_lastOffset = QPoint(-1, -1);
    // The view paints it in the strip again.
    damage += m_subSurface->place();
}

} // namespace kelvo
