#pragma once

// Qt asks every image plugin whether it reads a file (loading each, and the SVG library with
// them) unless it is told the format and not to guess: pictures whose format is known are read
// through these.

#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>

namespace kelvo {

// The file read as PNG alone; a null image where it is not one.
QImage readPng(const QString& path);
// An icon of the PNG files given, one pixmap per file that reads.
QIcon iconOfPngFiles(const QStringList& paths);

} // namespace kelvo
