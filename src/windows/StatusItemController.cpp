#include "windows/StatusItemController.h"

#include "overlay/OverlayStyle.h"
#include "overlay/TrafficLight.h"
#include "windows/StatusItemMenu.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace kelvo {

namespace {

void call(const std::function<void()>& callback)
{
    if (callback)
        callback();
}

// The letter's outline for a picture of that size, centred in it. Made once per font and size:
// a new tint paints the same outline again without loading the font (whose engine the program
// lets go after launch).
const QPainterPath& letterOutline(int size)
{
    static std::map<QString, QPainterPath> outlines;
    QFont font = overlayStyle::monospacedFont(std::max(8, size * 9 / 10), QFont::Bold);
    font.setStyleHint(QFont::Monospace);
    const QString key = font.key() + QLatin1Char('/') + QString::number(size);
    auto found = outlines.find(key);
    if (found != outlines.end())
        return found->second;

    const QString letter = QStringLiteral("K");
    const QRect glyph = QFontMetrics(font).tightBoundingRect(letter);
    // Whole-pixel origin so the stems land on pixel columns.
    const QPoint origin((size - glyph.width()) / 2 - glyph.left(), (size - glyph.height()) / 2 - glyph.top());
    QPainterPath path;
    path.addText(origin, font, letter);
    return outlines.emplace(key, std::move(path)).first->second;
}

// A light (or tinted) "K" inside a dark outline: it reads on light and dark panels alike.
// The lamps' bright variants keep the tinted letter clear of the outline.
QPixmap letterPixmap(int size, std::optional<Light> tint)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    const QPainterPath& path = letterOutline(size);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline's inner half lies under the fill, so the letter keeps its weight.
    const qreal outline = std::max<qreal>(2.0, size / 8.0);
    painter.strokePath(path, QPen(QColor(0x1d, 0x1d, 0x1f), outline, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.fillPath(path, tint ? TrafficLight::tint(*tint, true) : QColor(0xf5, 0xf5, 0xf7));
    return pixmap;
}

// On Wayland Qt's tray is a StatusNotifierItem, which needs a host on the session bus. Without
// one Qt falls back to its X11 tray, which cannot work there and warns about a signal that only
// its X11 platform has. (Qt asks about the host once per process, so a later host is not seen.)
bool noTrayOnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
           !QSystemTrayIcon::isSystemTrayAvailable();
}

} // namespace

StatusItemController::StatusItemController(Actions actions)
    : m_actions(std::move(actions)), m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName("statusItemMenu");
    // Refilled whenever it opens, from the flags as they are then; a menu already open stays as it is.
    QObject::connect(m_menu.get(), &QMenu::aboutToShow, m_menu.get(), [this] {
        fillStatusItemMenu(*m_menu, m_stateStatusBarVisible, m_stateAppWindowVisible, m_actions);
    });
    fillStatusItemMenu(*m_menu, m_stateStatusBarVisible, m_stateAppWindowVisible, m_actions);
    showStatusItem();
}

StatusItemController::~StatusItemController() = default;

QIcon StatusItemController::icon(std::optional<Light> tint)
{
    QIcon icon;
    for (int size : {16, 20, 22, 24, 32, 48, 64})
        icon.addPixmap(letterPixmap(size, tint));
    return icon;
}

void StatusItemController::setTint(std::optional<Light> light)
{
    if (light == m_tint)
        return;
    m_tint = light;
    if (m_statusItem)
        m_statusItem->setIcon(icon(m_tint));
}

void StatusItemController::createStatusItemIfNeeded()
{
    if (m_statusItem || !m_wanted)
        return;
    if (noTrayOnWayland())
        return;
    m_statusItem = std::make_unique<QSystemTrayIcon>(icon(m_tint));
    m_statusItem->setToolTip(QStringLiteral("KelvoStatus"));
    // Trays that open the menu on their own (some open it on every click) get the full menu.
    m_statusItem->setContextMenu(m_menu.get());
    QObject::connect(m_statusItem.get(), &QSystemTrayIcon::activated, m_statusItem.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) { handleActivation(reason); });
    m_statusItem->show();
}

void StatusItemController::showStatusItem()
{
    m_wanted = true;
    createStatusItemIfNeeded();
}

void StatusItemController::hideStatusItem()
{
    m_wanted = false;
    if (!m_statusItem)
        return;
    m_statusItem->hide();
    // It may be emitting the very click that led here.
    m_statusItem.release()->deleteLater();
}

bool StatusItemController::isVisible() const
{
    return m_wanted;
}

void StatusItemController::setState(bool statusBarVisible, bool appWindowVisible)
{
    m_stateStatusBarVisible = statusBarVisible;
    m_stateAppWindowVisible = appWindowVisible;
}

void StatusItemController::handleActivation(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::Context) {
        call(m_actions.onLeftClick);
        return;
    }
    showMenu();
}

void StatusItemController::showMenu()
{
    // The tray may have opened it already, at the pointer on the item.
    if (!m_statusItem || m_menu->isVisible())
        return;
    const QRect item = m_statusItem->geometry();
    const QPoint at = item.isValid() ? item.bottomLeft() + QPoint(0, 3) : QCursor::pos();
    m_menu->popup(at);
}

} // namespace kelvo
