#include "overlay/wayland/LayerStripPlacement.h"

#include "overlay/ToolkitScreen.h"
#include "platform/PlasmaPanels.h"
#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/WaylandClient.h"
#include "platform/x11/WorkArea.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace kelvo {

LayerStripPlacement::LayerStripPlacement(wayland::WaylandClient& client, std::function<void()> usableAreaChanged)
    : m_client(client), m_usableAreaChanged(std::move(usableAreaChanged))
{
}

LayerStripPlacement::~LayerStripPlacement() = default;

std::optional<ScreenGeometry> LayerStripPlacement::geometryFrom(QSize output, QSize usable, int topInset)
{
    if (output.isEmpty() || usable.isEmpty())
        return std::nullopt;
    const PlacementRect frame{0, 0, double(output.width()), double(output.height())};
    // The panels at the top take what the usable area lacks.
    const int panels = std::max({output.height() - usable.height(), topInset, 0});
    const PlacementRect visible{0, 0, double(output.width()), double(output.height() - panels)};
    return ScreenGeometry{frame, visible};
}

int LayerStripPlacement::topInsetOn(const QRect& output, const QRect& workArea)
{
    return toolkitScreen::topPanelOn(output, {}, workArea);
}

int LayerStripPlacement::extraTopMargin(QSize output, QSize usable, int topInset)
{
    return std::max(0, topInset - std::max(0, output.height() - usable.height()));
}

void LayerStripPlacement::probePrimaryOutput()
{
    m_output = m_client.primaryOutput();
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
        m_client, probe,
        wayland::LayerSurface::Callbacks{[this](QSize size) { usableAreaConfigured(size); }, {}, {}, {}});
}

void LayerStripPlacement::forget()
{
    m_usableProbe.reset();
    m_usable = QSize();
}

bool LayerStripPlacement::primaryOutputMoved() const
{
    return m_client.primaryOutput() != m_output;
}

void LayerStripPlacement::usableAreaConfigured(QSize size)
{
    if (size == m_usable)
        return;
    const bool first = m_usable.isEmpty();
    m_usable = size;
    if (!first)
        m_usableAreaChanged();
}

std::optional<ScreenGeometry> LayerStripPlacement::screenGeometry() const
{
    return geometryFrom(m_client.outputSize(), m_usable, panelsTopInset());
}

int LayerStripPlacement::panelsTopInset() const
{
    const int compositor = m_usable.isEmpty() ? 0 : m_client.outputSize().height() - m_usable.height();
    const int reserved = std::max({x11TopInset(), compositor, 0});
    // A floating Plasma 6 panel shows below the edge it reserves.
    return reserved > 0 ? reserved + plasmaPanels::topFloatingGapNow() : reserved;
}

int LayerStripPlacement::x11TopInset() const
{
    // Only where a screen of the toolkit is the strip's output (same place, same size).
    const QRect output = m_client.outputRect();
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

int LayerStripPlacement::topMargin() const
{
    return extraTopMargin(m_client.outputSize(), m_usable, panelsTopInset());
}

} // namespace kelvo
