// GSettings as a module of its own, so that GIO loads only where its settings are read.

#include "platform/gio/GSettingsPreferences.h"
#include "platform/qt/Modules.h"

namespace kelvo::gio {

class GSettingsPlugin : public QObject, public GSettingsModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.kelvostatus.KelvoStatus.GSettingsModule/1")
    Q_INTERFACES(kelvo::GSettingsModule)

public:
    std::unique_ptr<DesktopPreferenceSource> preferences() override { return std::make_unique<GSettingsPreferences>(); }
};

} // namespace kelvo::gio

#include "GSettingsModule.moc"
