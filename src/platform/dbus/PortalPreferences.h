#pragma once

// The desktop's accessibility preferences through the settings portal
// (org.freedesktop.portal.Settings): GNOME's high-contrast and enable-animations, and the
// portal's own contrast. Asked asynchronously at start; followed through SettingChanged.

#include "platform/DesktopPreferences.h"

#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <map>
#include <utility>

namespace kelvo::dbus {

class PortalPreferences : public QObject, public DesktopPreferenceSource
{
    Q_OBJECT

public:
    PortalPreferences();
    void watch(Changed changed) override;

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void store(const QString& group, const QString& key, const QVariant& value);

    void report() const;

    Changed m_changed;
    std::map<std::pair<QString, QString>, bool> m_values;
    // The first reads not yet answered; nothing is told before they all are.
    int m_unanswered = 0;
};

} // namespace kelvo::dbus
