/*
 * Ties an image reader to one named format, and with such readers builds an icon from a folder's
 * numbered PNG files.
 */
#include "windows/KnownFormatImages.h"

#include <QDir>
#include <QImage>
#include <QPixmap>

namespace kelvo {

void readOnlyAs(QImageReader& reader, const QByteArray& format)
{
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
}

QIcon iconOfSizedPngs(const QString& folder, const QString& prefix)
{
    QIcon icon;
    const QDir dir(folder);
    // Matched by hand: a name filter would bring in the regular-expression library.
    for (const QString& name : dir.entryList(QDir::Files)) {
        // With the prefix "app-", "app-48.png" passes and "app-dark.png" does not. The size test
        // must come before at(), whose index has to lie inside the name.
        if (!name.startsWith(prefix) || name.size() <= prefix.size() || !name.at(prefix.size()).isDigit() ||
            !name.endsWith(QLatin1String(".png")))
            continue;
        QImageReader reader(dir.filePath(name));
        readOnlyAs(reader, "png");
        if (const QImage image = reader.read(); !image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace kelvo
