#pragma once

// The user's kdeglobals, followed while the program runs. Both the file and its folder are
// watched: KDE and editors replace the file rather than write into it, which ends a watch on
// the file alone.

#include "platform/DesktopPreferences.h"

#include <QFileSystemWatcher>
#include <QObject>

namespace kelvo {

class KdeGlobalsWatch : public QObject, public DesktopPreferenceSource
{
public:
    explicit KdeGlobalsWatch(std::optional<std::filesystem::path> path = std::nullopt);
    void watch(Changed changed) override;

private:
    void reread();

    KdeGlobalsFile m_file;
    QFileSystemWatcher m_watcher;
    Changed m_changed;
    Answers m_answers;
};

} // namespace kelvo
