/*
 * Keeps the current mode and drives the window, the overlay and the status item through the
 * Surfaces callbacks. The two switchTo functions each make a full switch of mode, surfaces,
 * activation policy, item flags and menu title; the menu toggle, the minimize callback and the
 * launch step go through them. The callbacks are called unchecked, so an unset one throws
 * std::bad_function_call.
 */
#include "shell/DisplayModes.h"

namespace kelvo {

DisplayModes::DisplayModes(Surfaces surfaces) : m_s(std::move(surfaces)) {}

// Names what the toggle would bring, not what is showing.
std::string DisplayModes::toggleTitle(Mode mode)
{
    return mode == Mode::appWindow ? "Show Status Bar" : "Show Main Window";
}

void DisplayModes::setActivationPolicy(ActivationPolicy policy)
{
    m_policy = policy;
    m_s.setActivationPolicy(policy);
}

void DisplayModes::updateToggleTitle()
{
    m_s.setToggleTitle(toggleTitle(m_mode));
}

void DisplayModes::switchToStatusBarMode()
{
    // Set before the window is hidden, so a windowVisibilityChanged() raised by hideWindow()
    // already reports it as hidden.
    m_mode = Mode::statusBar;
    m_s.hideWindow();
    m_s.showOverlayNow();
    setActivationPolicy(ActivationPolicy::accessory);
    m_s.setItemState(m_s.itemIsVisible(), false);
    m_s.log("Switched to Status Bar mode");
    updateToggleTitle();
}

void DisplayModes::switchToAppWindowMode()
{
    m_mode = Mode::appWindow;
    m_s.hideOverlay();
    m_s.showWindow();
    setActivationPolicy(ActivationPolicy::regular);
    m_s.setItemState(m_s.itemIsVisible(), true);
    m_s.log("Switched to Application Window mode");
    updateToggleTitle();
}

void DisplayModes::enterInitialMode()
{
    switchToAppWindowMode();
    // The switch above reported the window as visible without asking; this replaces that with what
    // the window itself says.
    m_s.setItemState(m_s.itemIsVisible(), m_s.windowIsVisible());
    updateToggleTitle();
}

void DisplayModes::menuToggleMode()
{
    if (m_mode == Mode::appWindow)
        switchToStatusBarMode();
    else
        switchToAppWindowMode();
}

void DisplayModes::menuRefresh()
{
    m_s.postForceRefresh();
}

void DisplayModes::handleConfigChange()
{
    m_s.log("handleConfigChange → recomputeFrameAndVisibility");
    if (m_mode == Mode::statusBar)
        m_s.recomputeOverlay();
}

void DisplayModes::spaceChanged()
{
    m_s.log("spaceChanged → recomputeFrameAndVisibility");
    if (m_mode == Mode::statusBar)
        m_s.recomputeOverlay();
}

void DisplayModes::onMinimizeToStatusBar()
{
    switchToStatusBarMode();
}

void DisplayModes::windowVisibilityChanged()
{
    m_s.setItemState(m_s.itemIsVisible(), windowShownInMode());
}

bool DisplayModes::windowShownInMode() const
{
    return m_mode == Mode::appWindow && m_s.windowIsVisible();
}

void DisplayModes::onLeftClick()
{
    if (m_mode == Mode::appWindow)
        m_s.showWindow();
    else
        m_s.showOverlayNow();
}

void DisplayModes::onToggleStatusBar()
{
    if (m_s.itemIsVisible())
        m_s.hideItem();
    else
        m_s.showItem();
    // Visibility is asked again after the call rather than assumed, so the flag follows what the
    // item reports.
    m_s.setItemState(m_s.itemIsVisible(), windowShownInMode());
    updateToggleTitle();
}

void DisplayModes::onToggleAppWindow()
{
    // Goes by the window's real visibility, not the mode: in application-window mode with the
    // window hidden, this shows it.
    if (m_s.windowIsVisible()) {
        m_s.hideWindow();
        if (m_mode == Mode::appWindow)
            m_mode = Mode::statusBar;
    } else {
        m_s.showWindow();
        m_mode = Mode::appWindow;
        m_s.hideOverlay();
    }
    m_s.setItemState(m_s.itemIsVisible(), m_s.windowIsVisible());
}

void DisplayModes::onRefresh()
{
    m_s.postForceRefresh();
}

} // namespace kelvo
