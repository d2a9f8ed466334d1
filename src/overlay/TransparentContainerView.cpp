#include "overlay/TransparentContainerView.h"

#include "overlay/OverlayStyle.h"
#include "platform/qt/PixelGrid.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace kelvo {

TransparentContainerView::TransparentContainerView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QWidget* TransparentContainerView::hitTest(const QPoint& point) const
{
    QWidget* hit = childAt(point);
    if (!hit)
        return nullptr;
    if (qobject_cast<QAbstractButton*>(hit) || hit->focusPolicy() != Qt::NoFocus)
        return hit;
    return nullptr;
}

void TransparentContainerView::setContent(QWidget* content)
{
    m_content = content;
    layout()->addWidget(content);
    layout()->setAlignment(content, Qt::AlignCenter);
    content->installEventFilter(this);
}

void TransparentContainerView::setOpaqueBackdrop(bool opaque)
{
    m_opaque = opaque;
    update();
    emit plateChanged();
}

QRect TransparentContainerView::plateRect() const
{
    if (!m_content)
        return {};
    const QRect content = m_content->geometry();
    return QRect(content.x() - plateMargin, 0, content.width() + 2 * plateMargin, height()).intersected(rect());
}

int TransparentContainerView::plateWidthHint() const
{
    return m_content ? m_content->sizeHint().width() + 2 * plateMargin : 0;
}

QColor TransparentContainerView::plateColor() const
{
    return overlayStyle::backdropColor(palette(), m_opaque);
}

bool TransparentContainerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // The plate's margins beyond the content's old and new rectangles are repainted too:
        // without a compositor, unpainted columns of a grown plate stay black.
        update();
        emit plateChanged();
    }
    return QWidget::eventFilter(watched, event);
}

void TransparentContainerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // In whole device pixels, rounded as the window's outline is: a plate edge on half a pixel
    // would otherwise leave a column inside the outline unpainted (black without a compositor).
    const qreal ratio = devicePixelRatioF();
    painter.scale(1 / ratio, 1 / ratio);
    painter.fillRect(toDevicePixels(plateRect(), ratio), plateColor());
}

} // namespace kelvo
