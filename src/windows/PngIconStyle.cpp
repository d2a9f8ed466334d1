/*
 * Answers requests for the two toolbar extension arrows from PNG files built into Qt, and hands
 * the rest to the style beneath. install() lays this proxy over the running style, so that
 * standardIcon() is asked first.
 */
#include "windows/PngIconStyle.h"

#include "windows/KnownFormatImages.h"

#include <QApplication>
#include <QStyleOption>

namespace kelvo {

namespace {

// Where Qt's common style keeps them: toolbar-ext-h-<size>.png, -h-rtl- for right to left.
constexpr const char* commonStyleImages = ":/qt-project.org/styles/commonstyle/images";

QString filePrefix(QStyle::StandardPixmap pixmap, bool rightToLeft)
{
    switch (pixmap) {
    case QStyle::SP_ToolBarHorizontalExtensionButton:
        return QString::fromLatin1(rightToLeft ? "toolbar-ext-h-rtl-" : "toolbar-ext-h-");
    case QStyle::SP_ToolBarVerticalExtensionButton:
        return QStringLiteral("toolbar-ext-v-");
    default:
        return {};
    }
}

} // namespace

PngIconStyle::PngIconStyle(const QString& baseKey) : QProxyStyle(baseKey) {}

QIcon PngIconStyle::standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const
{
    const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    // Two cases reach the base style: an empty prefix, for a pixmap not handled here, and a null
    // icon, when no file could be read.
    if (const QString prefix = filePrefix(pixmap, rightToLeft); !prefix.isEmpty()) {
        if (const QIcon icon = iconOfSizedPngs(QString::fromLatin1(commonStyleImages), prefix); !icon.isNull())
            return icon;
    }
    return QProxyStyle::standardIcon(pixmap, option, widget);
}

void PngIconStyle::install()
{
    // Copied before setStyle(), which replaces the current style; the proxy builds its own base
    // from the key.
    const QString key = QApplication::style()->name();
    if (key.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0 ||
        key.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0)
        QApplication::setStyle(new PngIconStyle(key));
}

} // namespace kelvo
