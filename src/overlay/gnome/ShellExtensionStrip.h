#pragma once

// GNOME Shell with the program's extension: the shell draws the strip as its own chrome from
// what the program publishes on the session bus, so the program shows no window of its own.
// While the extension is not there (disabled, the shell restarting) the plate-only X11 strip
// stands in, and goes again when the extension comes back. The placement is still computed
// and handed to the stand-in either way.

#include "overlay/StripSurface.h"

#include <memory>

namespace kelvo {

namespace dbus {
class BusNameWatch;
}

class ShellExtensionStrip : public StripSurface
{
    Q_OBJECT
public:
    // The name the extension owns on the session bus while it is enabled.
    static constexpr const char* extensionBusName = "org.kelvostatus.KelvoStatus.ShellStrip";

    explicit ShellExtensionStrip(std::unique_ptr<StripSurface> standIn);
    ~ShellExtensionStrip() override;

    bool extensionActive() const;

    QWidget* window() const override;
    std::optional<ScreenGeometry> screenGeometry() const override;
    QRect geometry() const override;
    void setFrame(const PlacementRect& frame) override;
    void show() override;
    void hide() override;
    bool isShown() const override;
    bool ignoresMouseEvents() const override;
    void setIgnoresMouseEvents(bool ignores) override;
    std::vector<QRect> inputRects() const override;
    bool isCompositing() const override;
    QWidget* hoveredView() const override;
    bool isToolTipShown() const override;
    bool bindsHotKey() const override { return extensionActive(); }

private:
    void extensionChanged(bool active);

    std::unique_ptr<StripSurface> m_standIn;
    std::unique_ptr<dbus::BusNameWatch> m_extension;
    bool m_shown = false;
};

} // namespace kelvo
