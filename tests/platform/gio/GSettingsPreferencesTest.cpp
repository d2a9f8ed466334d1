/*
 * Checks the desktop preference source against real GSettings schemas. The first test writes two
 * keys through separate GSettings objects, runs the main context so the change notices arrive, and
 * reads the answers collected by the watch handler. The second runs in a child process without
 * schema folders, since its environment changes must not reach other tests. Both expect the
 * handler to be called once by watch itself.
 */
#include "platform/gio/GSettingsPreferences.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace kelvo::gio {
namespace {

using Answers = DesktopPreferenceSource::Answers;

bool schemaInstalled(const char* id)
{
    // The default source is null when no compiled schemas are found, so it is tested before the
    // lookup.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
    if (schema)
        g_settings_schema_unref(schema);
    return schema != nullptr;
}

void set(const char* schema, const char* key, bool value)
{
    // g_settings_new aborts the process on an unknown schema, so callers check schemaInstalled
    // first.
    GSettings* settings = g_settings_new(schema);
    g_settings_set_boolean(settings, key, value);
    g_object_unref(settings);
}

void dispatchPending()
{
    // FALSE keeps the iteration from blocking, so the loop ends once nothing is pending.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST(GSettingsPreferences, ReadsAndFollowsTheDesktopSettings)
{
    // With another backend the writes below would change the user's own desktop settings.
    ASSERT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory");
    if (!schemaInstalled("org.gnome.desktop.a11y.interface") || !schemaInstalled("org.gnome.desktop.interface"))
        GTEST_SKIP() << "the desktop schemas are not installed";
    set("org.gnome.desktop.a11y.interface", "high-contrast", false);
    set("org.gnome.desktop.interface", "enable-animations", true);

    GSettingsPreferences preferences;
    std::vector<Answers> seen;
    preferences.watch([&](const Answers& answers) { seen.push_back(answers); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].highContrast, false);
    // reducedMotion is the inverse of enable-animations, which was set to true above.
    EXPECT_EQ(seen[0].reducedMotion, false);

    set("org.gnome.desktop.interface", "enable-animations", false);
    dispatchPending();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().reducedMotion, true);
    set("org.gnome.desktop.a11y.interface", "high-contrast", true);
    dispatchPending();
    EXPECT_EQ(seen.back().highContrast, true);
    // A change of one key must keep the answer already given for the other.
    EXPECT_EQ(seen.back().reducedMotion, true);
}

TEST(GSettingsPreferences, MissingSchemasGiveNoAnswerAndNoAbort)
{
    // No schema folders at all stand for a desktop without the schemas.
    ASSERT_EXIT(
        {
            g_setenv("GSETTINGS_SCHEMA_DIR", "/nonexistent", TRUE);
            g_setenv("XDG_DATA_DIRS", "/nonexistent", TRUE);
            if (schemaInstalled("org.gnome.desktop.interface"))
                std::exit(2);
            GSettingsPreferences preferences;
            int calls = 0;
            bool empty = false;
            preferences.watch([&](const Answers& answers) {
                ++calls;
                empty = !answers.highContrast && !answers.reducedMotion;
            });
            std::exit(calls == 1 && empty ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace kelvo::gio
