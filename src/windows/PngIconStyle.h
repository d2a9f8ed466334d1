#pragma once

#include <QProxyStyle>

namespace kelvo {

// The application's style unchanged, except for the icons Qt's own styles make from their PNG
// files (the arrow of the menu bar's overflow button, made with every menu bar): read as PNG
// alone, they load no image plugin.
class PngIconStyle : public QProxyStyle
{
public:
    // A fresh style of that key beneath.
    explicit PngIconStyle(const QString& baseKey);

    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // Over the application's style where that is one of Qt's own that draws these icons from
    // their files (Fusion, Windows); other styles keep their own icons.
    static void install();
};

} // namespace kelvo
