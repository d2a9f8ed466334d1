#include "windows/ProgramIcon.h"

#include "platform/Paths.h"

namespace kelvo {

QIcon programIcon()
{
    QIcon resource;
    if (const auto file = paths::resource("kelvostatus.svg"))
        resource = QIcon(QString::fromStdString(file->string()));
    return QIcon::fromTheme(QStringLiteral("kelvostatus"), resource);
}

} // namespace kelvo
