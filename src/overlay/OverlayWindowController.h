#pragma once

// Owns the overlay: a strip laid across the primary screen directly below the top panel.
// Places it from the screen's geometry and the tray's thickness, hides it when there is no
// panel at the top, and keeps its clickable part (the strip's button) and its look in step
// with the strip's layout and the compositor.

#include "overlay/OverlayPlacement.h"

#include <QObject>

#include <memory>
#include <optional>

class QWidget;

namespace kelvo {

class HoverToolTip;
class LayerShellStrip;
class OverlayWindow;
class ServiceChecker;
class StatusView;
class TransparentContainerView;

namespace x11 {
class CompositorWatch;
}

class OverlayWindowController : public QObject
{
    Q_OBJECT
public:
    explicit OverlayWindowController(std::shared_ptr<ServiceChecker> serviceChecker);
    ~OverlayWindowController() override;

    void recomputeFrameAndVisibility();
    void showIfMenuBarVisible();
    // Places and shows the strip without looking for a panel.
    void showOverlayNow();
    void hideOverlay();
    bool isVisible() const;
    QWidget* window() const;
    // Its menu: the summary, "Refresh Now" and "Quit KelvoStatus". Opened by a right click on the button.
    void showContextMenu();
    // The menu's items, also asked for over the session bus.
    void refreshNow();
    void quit();

    StatusView* statusView() const { return m_statusView; }
    OverlayWindow* overlayWindow() const { return m_window.get(); }
    TransparentContainerView* containerView() const { return m_container; }
    // The strip as the compositor's layer surface, where it offers one; else the X11 window shows it.
    LayerShellStrip* layerShellStrip() const { return m_layerStrip.get(); }

    // The primary screen, bottom-left based; nothing without a screen.
    static std::optional<ScreenGeometry> mainScreenGeometry();

signals:
    // The compositor changed the output or the panels' room (layer surface only).
    void screenChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<ScreenGeometry> screenGeometry() const;
    void applyFrame(const PlacementRect& frame);
    void orderFront();
    void orderOut();
    void setCompositing(bool active);
    void updateShapes();
    void followPlateWidth();

    StatusView* m_statusView;
    std::unique_ptr<OverlayWindow> m_window;
    TransparentContainerView* m_container;
    std::unique_ptr<x11::CompositorWatch> m_compositor;
    std::unique_ptr<HoverToolTip> m_hoverToolTip;
    std::unique_ptr<LayerShellStrip> m_layerStrip;
    bool m_plateOnly = false;
    PlacementRect m_frame;
};

} // namespace kelvo
