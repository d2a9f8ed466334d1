#pragma once

#include "monitoring/Lights.h"

#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace kelvo {

// The bold "K" in the desktop's tray. A left click (any activation other than the context
// request) calls onLeftClick; the context request opens the menu built from the two flags.
// Without a tray the controller still keeps its state, so callers need not care.
class StatusItemController
{
public:
    struct Actions
    {
        std::function<void()> onLeftClick;
        std::function<void()> onToggleStatusBar;
        std::function<void()> onToggleAppWindow;
        std::function<void()> onRefresh;
        std::function<void()> onQuit;
    };

    explicit StatusItemController(Actions actions);
    ~StatusItemController();
    StatusItemController(const StatusItemController&) = delete;
    StatusItemController& operator=(const StatusItemController&) = delete;

    void showStatusItem();
    // Removes the icon from the tray; a later showStatusItem() makes a fresh one.
    void hideStatusItem();
    bool isVisible() const;
    // The flags only choose the menu's titles, from the next time it opens.
    void setState(bool statusBarVisible, bool appWindowVisible);

    // Anything but the context request is a left click; the context request opens the menu,
    // whose items call the matching callback themselves.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);

    // The "K" in the colour of a light from now on (tray.tint), or plain with none.
    void setTint(std::optional<Light> light);

    // The "K" at the tray's usual icon sizes, each drawn at its own size; with a light, the
    // letter carries that light's colour inside the same dark outline.
    static QIcon icon(std::optional<Light> tint = std::nullopt);

private:
    void createStatusItemIfNeeded();
    void showMenu();

    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    bool m_wanted = false;
    Actions m_actions;
    bool m_stateStatusBarVisible = true;
    bool m_stateAppWindowVisible = false;
    std::optional<Light> m_tint;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace kelvo
