#pragma once

// Qt asks every image plugin whether it reads a picture (loading each, and the SVG library with
// them) unless it is told the format and not to guess: pictures whose format is known are read
// through these.

#include <QByteArray>
#include <QIcon>
#include <QImageReader>
#include <QString>

namespace kelvo {

// The reader reads that format alone.
void readOnlyAs(QImageReader& reader, const QByteArray& format);
// An icon of the pictures <prefix><size>.png in a folder (of files or of Qt's resources), one
// pixmap per file that reads as PNG. Empty where there are none.
QIcon iconOfSizedPngs(const QString& folder, const QString& prefix);

} // namespace kelvo
