#include "windows/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

namespace kelvo {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(QChar(0x2026)) + m.left() + m.right(), QLabel::minimumSizeHint().height()};
}

QString ElidedLabel::displayedText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A painter starts in the application's direction, not the widget's; and like QLabel, the
    // text reads in the direction of its own first strong character.
    painter.setLayoutDirection(layoutDirection());
    const QString shown = displayedText();
    const int direction = shown.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine | direction, palette(),
                          isEnabled(), shown, foregroundRole());
}

} // namespace kelvo
