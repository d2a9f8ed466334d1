#include "windows/ProgramIcon.h"

#include "platform/Paths.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <filesystem>
#include <string>
#include <system_error>

namespace kelvo {

QIcon programIcon()
{
    // kelvostatus-<size>.png, drawn from the SVG when the program was built.
    QIcon icon;
    const auto dir = paths::resourcesDir();
    if (!dir)
        return icon;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(*dir, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("kelvostatus-") || !name.ends_with(".png"))
            continue;
        // Read as PNG alone: QIcon::addFile would load every image plugin to ask which reads it.
        QImageReader reader(QString::fromStdString(entry.path().string()), "png");
        reader.setAutoDetectImageFormat(false);
        if (const QImage image = reader.read(); !image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace kelvo
