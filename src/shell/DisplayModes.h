#pragma once

// The two display modes and every switch between them, free of any window system: the
// surfaces are reached only through the callbacks of Surfaces, so the whole state machine
// runs against stand-ins.

#include <functional>
#include <string>
#include <string_view>

namespace kelvo {

class DisplayModes
{
public:
    enum class Mode { statusBar, appWindow };
    // regular: the application window is listed in the taskbar; accessory: it is not.
    enum class ActivationPolicy { regular = 0, accessory = 1 };

    // What the modes drive. Every member must be set.
    struct Surfaces
    {
        std::function<void()> showWindow;
        std::function<void()> hideWindow;
        std::function<bool()> windowIsVisible;

        std::function<void()> showOverlayNow;
        std::function<void()> hideOverlay;
        std::function<void()> recomputeOverlay;

        std::function<bool()> itemIsVisible;
        std::function<void()> showItem;
        std::function<void()> hideItem;
        std::function<void(bool statusBarVisible, bool appWindowVisible)> setItemState;

        std::function<void(ActivationPolicy)> setActivationPolicy;
        // The application menu's toggle item, once it exists.
        std::function<void(const std::string&)> setToggleTitle;
        std::function<void()> postForceRefresh;
        std::function<void(std::string_view)> log;
    };

    explicit DisplayModes(Surfaces surfaces);

    Mode mode() const { return m_mode; }
    // The policy last set; regular until the first switch sets one.
    ActivationPolicy activationPolicy() const { return m_policy; }
    static std::string toggleTitle(Mode mode);

    void switchToStatusBarMode();
    void switchToAppWindowMode();
    // The last launch step: application-window mode, then the item's flags and the title.
    void enterInitialMode();
    void setActivationPolicy(ActivationPolicy policy);

    void menuToggleMode();
    void menuRefresh();
    void handleConfigChange();
    void spaceChanged();

    // The application window's callbacks.
    void onMinimizeToStatusBar();
    // The window came or went, also by the window manager: the item's menu follows it.
    void windowVisibilityChanged();
    // The status item's callbacks.
    void onLeftClick();
    void onToggleStatusBar();
    void onToggleAppWindow();
    void onRefresh();

private:
    void updateToggleTitle();
    // What the item's menu is told of the window: in status-bar mode it counts as hidden.
    bool windowShownInMode() const;

    Surfaces m_s;
    Mode m_mode = Mode::appWindow;
    ActivationPolicy m_policy = ActivationPolicy::regular;
};

} // namespace kelvo
