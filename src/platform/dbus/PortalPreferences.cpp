/*
 * Reads three accessibility settings from the desktop portal without blocking and reports them
 * together to the callback given to watch(). First replies and later SettingChanged signals both
 * go through store(), which reduces each value to a bool in m_values; report() merges that map
 * into one Answers. While m_unanswered is above zero values are only collected; afterwards each
 * stored value is reported at once.
 */
#include "platform/dbus/PortalPreferences.h"

#include "platform/dbus/SessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace kelvo::dbus {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

struct Setting
{
    const char* group;
    const char* key;
};
constexpr Setting highContrastGnome{"org.gnome.desktop.a11y.interface", "high-contrast"};
constexpr Setting contrastPortal{"org.freedesktop.appearance", "contrast"};
constexpr Setting animations{"org.gnome.desktop.interface", "enable-animations"};
// An entry here gets a first Read, a share of m_unanswered and a pass through the filter in
// settingChanged(). report() takes each entry other than animations as a contrast setting.
constexpr Setting settings[] = {highContrastGnome, contrastPortal, animations};

bool is(const Setting& setting, const std::pair<QString, QString>& key)
{
    return key.first == QLatin1String(setting.group) && key.second == QLatin1String(setting.key);
}

// The portal wraps its values in variants, Read once more than SettingChanged.
QVariant unwrapped(QVariant value)
{
    // Takes off as many layers as there are: a variant holding a QDBusVariant that holds 1 gives 1
    // after one pass, and a plain 1 passes through untouched.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

PortalPreferences::PortalPreferences() = default;

void PortalPreferences::watch(Changed changed)
{
    m_changed = std::move(changed);
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected()) {
        // Without a bus the callback still gets its first answer, with nothing known in it.
        m_changed({});
        return;
    }
    // Subscribed before the reads are sent, so that a change made in between is not missed.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    m_unanswered = int(std::size(settings));
    for (const Setting& setting : settings) {
        QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                           QStringLiteral("Read"));
        read << QString::fromLatin1(setting.group) << QString::fromLatin1(setting.key);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, setting](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QDBusVariant> reply = *call;
            // No portal, or a setting it does not know: this source says nothing of it.
            if (!reply.isError())
                store(QString::fromLatin1(setting.group), QString::fromLatin1(setting.key),
                      reply.value().variant());
            // Failed reads count too, or one unknown setting would hold back the report for good.
            // The last reply is stored while the count is still 1, so store() stays quiet and the
            // first report is made here, once.
            if (--m_unanswered == 0)
                report();
        });
    }
}

void PortalPreferences::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    for (const Setting& setting : settings)
        if (is(setting, {group, key}))
            store(group, key, value.variant());
}

void PortalPreferences::store(const QString& group, const QString& key, const QVariant& value)
{
    const QVariant plain = unwrapped(value);
    bool on = false;
    // This one is a number, not a switch: a 2 must count as off, while toBool() would make it on.
    if (is(contrastPortal, {group, key}))
        on = plain.toUInt() == 1; // 1: the user asks for more contrast
    else
        on = plain.toBool();
    m_values[{group, key}] = on;
    if (m_unanswered == 0)
        report();
}

void PortalPreferences::report() const
{
    Answers answers;
    for (const auto& [name, known] : m_values) {
        // The stored value says that animations are on, so it is inverted: false gives
        // reducedMotion true. The contrast settings are joined by "or": one off and one on give
        // highContrast true. A setting missing from the map leaves its answer unset, which is not
        // the same as off.
        if (is(animations, name))
            answers.reducedMotion = !known;
        else
            answers.highContrast = answers.highContrast.value_or(false) || known;
    }
    if (m_changed)
        m_changed(answers);
}

} // namespace kelvo::dbus
