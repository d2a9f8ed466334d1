#pragma once

// Qt asks every image plugin whether it reads a picture (loading each, and the SVG library with
// them) unless it is told the format and not to guess: pictures whose format is known are read
// through these.

#include <QByteArray>
#include <QIcon>
#include <QImageReader>
#include <QStringList>

namespace kelvo {

// The reader reads that format alone.
void readOnlyAs(QImageReader& reader, const QByteArray& format);
// An icon of the PNG files given, one pixmap per file that reads as PNG.
QIcon iconOfPngFiles(const QStringList& paths);

} // namespace kelvo
