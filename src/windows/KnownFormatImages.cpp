#include "windows/KnownFormatImages.h"

#include <QImage>
#include <QPixmap>

namespace kelvo {

void readOnlyAs(QImageReader& reader, const QByteArray& format)
{
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
}

QIcon iconOfPngFiles(const QStringList& paths)
{
    QIcon icon;
    for (const QString& path : paths) {
        QImageReader reader(path);
        readOnlyAs(reader, "png");
        if (const QImage image = reader.read(); !image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace kelvo
