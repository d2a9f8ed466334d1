#include "windows/ProgramIcon.h"

#include "platform/Paths.h"
#include "windows/KnownFormatImages.h"

#include <QStringList>

#include <filesystem>
#include <string>
#include <system_error>

namespace kelvo {

QIcon programIcon()
{
    // kelvostatus-<size>.png, drawn from the SVG when the program was built.
    const auto dir = paths::resourcesDir();
    if (!dir)
        return {};
    QStringList files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(*dir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("kelvostatus-") && name.ends_with(".png"))
            files.append(QString::fromStdString(entry.path().string()));
    }
    return iconOfPngFiles(files);
}

} // namespace kelvo
