#include "overlay/gnome/ShellExtensionStrip.h"

#include "base/Debug.h"
#include "platform/dbus/BusNameWatch.h"

namespace kelvo {

namespace {

void logKind(bool extension)
{
    dlog([extension] {
        return extension ? "Overlay strip: GNOME Shell extension" : "Overlay strip: X11 override-redirect window";
    });
}

} // namespace

ShellExtensionStrip::ShellExtensionStrip(std::unique_ptr<StripSurface> standIn) : m_standIn(std::move(standIn))
{
    connect(m_standIn.get(), &StripSurface::compositingChanged, this, &StripSurface::compositingChanged);
    connect(m_standIn.get(), &StripSurface::screenChanged, this, &StripSurface::screenChanged);
    m_extension = std::make_unique<dbus::BusNameWatch>(QString::fromLatin1(extensionBusName),
                                                       [this](bool active) { extensionChanged(active); });
    logKind(extensionActive());
}

// Defined here because the header only declares BusNameWatch, and unique_ptr needs the complete
// type to delete it.
ShellExtensionStrip::~ShellExtensionStrip() = default;

bool ShellExtensionStrip::extensionActive() const
{
    return m_extension->isOwned();
}

void ShellExtensionStrip::extensionChanged(bool active)
{
    logKind(active);
    if (active) {
        m_standIn->hide();
        return;
    }
    // Placed afresh before it shows: the screens may have changed meanwhile.
    if (m_shown)
        emit screenChanged();
}

QWidget* ShellExtensionStrip::window() const
{
    return m_standIn->window();
}

std::optional<ScreenGeometry> ShellExtensionStrip::screenGeometry() const
{
    return m_standIn->screenGeometry();
}

QRect ShellExtensionStrip::geometry() const
{
    return m_standIn->geometry();
}

void ShellExtensionStrip::setFrame(const PlacementRect& frame)
{
    m_standIn->setFrame(frame);
}

void ShellExtensionStrip::show()
{
    m_shown = true;
    if (!extensionActive())
        m_standIn->show();
}

void ShellExtensionStrip::hide()
{
    m_shown = false;
    m_standIn->hide();
}

bool ShellExtensionStrip::isShown() const
{
    return m_shown;
}

bool ShellExtensionStrip::ignoresMouseEvents() const
{
    return m_standIn->ignoresMouseEvents();
}

void ShellExtensionStrip::setIgnoresMouseEvents(bool ignores)
{
    m_standIn->setIgnoresMouseEvents(ignores);
}

std::vector<QRect> ShellExtensionStrip::inputRects() const
{
    return m_standIn->inputRects();
}

bool ShellExtensionStrip::isCompositing() const
{
    return m_standIn->isCompositing();
}

QWidget* ShellExtensionStrip::hoveredView() const
{
    return m_standIn->hoveredView();
}

bool ShellExtensionStrip::isToolTipShown() const
{
    return m_standIn->isToolTipShown();
}

} // namespace kelvo
