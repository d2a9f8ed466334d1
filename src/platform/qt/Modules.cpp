/*
 * Finds a module's file through paths::module, opens it with QPluginLoader and hands back its root
 * object; on either failure it returns null and leaves the reason in `error`.
 */
#include "platform/qt/Modules.h"

#include "platform/Paths.h"

#include <QPluginLoader>

namespace kelvo::modules {

QObject* load(const char* fileName, QString& error)
{
    const auto path = paths::module(fileName);
    if (!path) {
        error = QStringLiteral("%1 is not installed beside the program").arg(QString::fromUtf8(fileName));
        return nullptr;
    }
    // The loader may go: without unload() the module stays.
    QPluginLoader loader(QString::fromStdString(path->string()));
    QObject* instance = loader.instance();
    if (!instance)
        error = loader.errorString();
    return instance;
}

} // namespace kelvo::modules
