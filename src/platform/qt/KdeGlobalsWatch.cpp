/*
 * Reports the preferences found in a file once from watch(), then again when they differ from the
 * last ones. Both watcher signals lead to reread(), which renews the file's watch and compares
 * with m_answers.
 */
#include "platform/qt/KdeGlobalsWatch.h"

#include <QString>

namespace kelvo {

KdeGlobalsWatch::KdeGlobalsWatch(std::optional<std::filesystem::path> path) : m_file(std::move(path))
{
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &KdeGlobalsWatch::reread);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &KdeGlobalsWatch::reread);
}

void KdeGlobalsWatch::watch(Changed changed)
{
    m_changed = std::move(changed);
    if (const auto& path = m_file.path())
        m_watcher.addPath(QString::fromStdString(path->parent_path().string()));
    // Read first, so that reread() normally finds no difference and only adds the file's watch;
    // the first report is the one below.
    m_answers = m_file.read();
    reread();
    m_changed(m_answers);
}

void KdeGlobalsWatch::reread()
{
    const auto& path = m_file.path();
    if (!path)
        return;
    // A replaced file is a new file: watch it again.
    const QString file = QString::fromStdString(path->string());
    if (!m_watcher.files().contains(file) && std::filesystem::exists(*path))
        m_watcher.addPath(file);
    const Answers answers = m_file.read();
    // The folder's watch also fires for other files, so unchanged answers end here.
    if (answers.highContrast == m_answers.highContrast && answers.reducedMotion == m_answers.reducedMotion)
        return;
    m_answers = answers;
    if (m_changed)
        m_changed(m_answers);
}

} // namespace kelvo
