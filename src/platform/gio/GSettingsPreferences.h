#pragma once

// GNOME's accessibility preferences read through GSettings: org.gnome.desktop.a11y.interface
// high-contrast and org.gnome.desktop.interface enable-animations. A schema that is not
// installed gives no answer. Changes arrive through GLib's default main context, which the
// toolkit's event loop dispatches.

#include "platform/DesktopPreferences.h"

#include <memory>

namespace kelvo::gio {

class GSettingsPreferences : public DesktopPreferenceSource
{
public:
    GSettingsPreferences();
    ~GSettingsPreferences() override;
    void watch(Changed changed) override;

private:
    struct Settings;
    std::unique_ptr<Settings> m_settings;
};

} // namespace kelvo::gio
