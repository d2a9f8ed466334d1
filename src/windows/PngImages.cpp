/*
 * Decodes files with the format fixed to PNG and gathers the readable ones into one icon.
 */
#include "windows/PngImages.h"

#include <QImageReader>
#include <QPixmap>

namespace kelvo {

QImage readPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QIcon iconOfPngFiles(const QStringList& paths)
{
    QIcon icon;
    for (const QString& path : paths) {
        // Unreadable files are skipped; if none reads, the icon stays null.
        if (const QImage image = readPng(path); !image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace kelvo
