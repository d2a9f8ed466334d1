/*
 * Reads two GNOME settings and reports them to the callback given to watch(), at once and after
 * each change. Settings owns one GSettings object per schema; either may be null, which leaves its
 * answer unset. A change of one key makes onChanged() read both again, so each report is complete.
 */
#include "platform/gio/GSettingsPreferences.h"

#include <gio/gio.h>

namespace kelvo::gio {

namespace {

// A schema's settings only when the schema, and its key, are installed: g_settings_new aborts
// on a missing schema.
GSettings* settingsWith(const char* schemaId, const char* key)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema)
        return nullptr;
    GSettings* settings = nullptr;
    // Reading a key that the schema lacks would abort the program, so such a schema counts as
    // absent.
    if (g_settings_schema_has_key(schema, key))
        settings = g_settings_new_full(schema, nullptr, nullptr);
    // Drops the reference from the lookup; the settings object holds its own.
    g_settings_schema_unref(schema);
    return settings;
}

} // namespace

struct GSettingsPreferences::Settings
{
    GSettings* a11y = settingsWith("org.gnome.desktop.a11y.interface", "high-contrast");
    GSettings* interface = settingsWith("org.gnome.desktop.interface", "enable-animations");
    Changed changed;

    Answers answers() const
    {
        Answers answers;
        if (a11y)
            answers.highContrast = g_settings_get_boolean(a11y, "high-contrast") != FALSE;
        if (interface)
            answers.reducedMotion = g_settings_get_boolean(interface, "enable-animations") == FALSE;
        return answers;
    }

    static void onChanged(GSettings*, const char*, gpointer data)
    {
        auto* self = static_cast<Settings*>(data);
        if (self->changed)
            self->changed(self->answers());
    }

    void follow(GSettings* settings, const char* signal)
    {
        // The handler keeps this raw pointer, so Settings must not move; it lives behind a
        // unique_ptr for that.
        if (settings)
            g_signal_connect(settings, signal, G_CALLBACK(&Settings::onChanged), this);
    }

    ~Settings()
    {
        for (GSettings* settings : {a11y, interface}) {
            if (settings) {
                // Others may still hold the GSettings object after the unref, so the handlers go
                // first, or they could be called with a dead pointer.
                g_signal_handlers_disconnect_by_data(settings, this);
                g_object_unref(settings);
            }
        }
    }
};

GSettingsPreferences::GSettingsPreferences() : m_settings(std::make_unique<Settings>()) {}

GSettingsPreferences::~GSettingsPreferences() = default;

void GSettingsPreferences::watch(Changed changed)
{
    m_settings->changed = std::move(changed);
    m_settings->follow(m_settings->a11y, "changed::high-contrast");
    m_settings->follow(m_settings->interface, "changed::enable-animations");
    // Read after the handlers are connected: GSettings promises the signal only for keys read
    // while a handler was there.
    m_settings->changed(m_settings->answers());
}

} // namespace kelvo::gio
