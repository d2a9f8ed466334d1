#pragma once

// The overlay's content: lets every point through except buttons and views that take focus,
// and holds the strip centred in it. Behind the strip it paints the strip's plate.

#include <QWidget>

namespace kelvo {

class TransparentContainerView : public QWidget
{
    Q_OBJECT
public:
    // The plate's width beyond its content, on either side.
    static constexpr int plateMargin = 10;

    explicit TransparentContainerView(QWidget* parent = nullptr);

    // The view that would take a click at the point, or nothing.
    QWidget* hitTest(const QPoint& point) const;

    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // Opaque without a compositor, translucent with one.
    void setOpaqueBackdrop(bool opaque);
    bool opaqueBackdrop() const { return m_opaque; }
    // Where the plate is painted: the content's width plus a margin, the full height.
    QRect plateRect() const;
    // The plate's width for the content's size, before any layout.
    int plateWidthHint() const;
    QColor plateColor() const;

signals:
    void plateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content = nullptr;
    bool m_opaque = true;
};

} // namespace kelvo
