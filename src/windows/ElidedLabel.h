#pragma once

#include <QLabel>

namespace kelvo {

// A one-line label that keeps its whole text but paints it cut at the tail with "…" when
// its width is too small. QLabel itself clips instead, and would not let a layout shrink it.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // The text as painted at the current width.
    QString displayedText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kelvo
