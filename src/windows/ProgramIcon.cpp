#include "windows/ProgramIcon.h"

#include "platform/Paths.h"
#include "windows/KnownFormatImages.h"

namespace kelvo {

QIcon programIcon()
{
    // kelvostatus-<size>.png, drawn from the SVG when the program was built.
    const auto dir = paths::resourcesDir();
    return dir ? iconOfSizedPngs(QString::fromStdString(dir->string()), QStringLiteral("kelvostatus-")) : QIcon();
}

} // namespace kelvo
