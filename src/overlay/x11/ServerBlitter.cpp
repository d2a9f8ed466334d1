/*
 * Tells whether the blit surface's target is the window's current native id.
 */
#include "overlay/x11/ServerBlitter.h"

#include <QWidget>

namespace kelvo {

bool ServerBlitter::isFor(const QWidget* window) const
{
    return m_surface.target() == window->winId();
}

} // namespace kelvo
