#include "windows/LightPalette.h"


namespace kelvo {

QPalette lightPalette()
{
    const QColor window(0xec, 0xec, 0xec);
    const QColor text(0x1d, 0x1d, 0x1f);
    QPalette palette(text, window);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Button, QColor(0xf6, 0xf6, 0xf6));
    palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    // Dark enough that the focus ring, drawn in it at 80 %, is 3.7:1 against the window.
    palette.setColor(QPalette::Highlight, QColor(0x1a, 0x5f, 0xb4));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x1a, 0x62, 0xc9));
    // Secondary labels (the panel's timestamp, the splash's notice) show this role: dimmed,
    // yet 5.4:1 against the window, above the 4.5:1 that text needs.
    QColor secondary = text;
    secondary.setAlphaF(0.68f);
    palette.setColor(QPalette::PlaceholderText, secondary);
    const QColor disabled(0, 0, 0, 64);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

} // namespace kelvo
