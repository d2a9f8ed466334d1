#pragma once

// Owns the overlay: a strip laid across the primary screen directly below the top panel.
// Places it from the screen's geometry and the tray's thickness, hides it when there is no
// panel at the top, and keeps its look in step with the compositor. Where and how the strip
// is shown is its surface's: one kind per kind of desktop, chosen by the caller.

#include "overlay/OverlayPlacement.h"
#include "overlay/StripSurface.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kelvo {

class ServiceChecker;
class StatusView;
class TransparentContainerView;

class OverlayWindowController : public QObject
{
    Q_OBJECT
public:
    // Makes the surface that holds the strip's widgets.
    using SurfaceFactory = std::function<std::unique_ptr<StripSurface>(const StripContent&)>;

    OverlayWindowController(std::shared_ptr<ServiceChecker> serviceChecker, const SurfaceFactory& createSurface);
    ~OverlayWindowController() override;

    void recomputeFrameAndVisibility();
    void showIfMenuBarVisible();
    // Places and shows the strip without looking for a panel.
    void showOverlayNow();
    void hideOverlay();
    // Shown, or to be shown at the end of this turn of the event loop.
    bool isVisible() const;
    QWidget* window() const;
    // Its menu: the summary, "Refresh Now" and "Quit KelvoStatus". Opened by a right click on the button.
    void showContextMenu();
    // The menu's items, also asked for over the session bus.
    void refreshNow();
    void quit();

    StatusView* statusView() const { return m_statusView; }
    TransparentContainerView* containerView() const { return m_container; }
    StripSurface& surface() const { return *m_surface; }

signals:
    // The screen or the panels changed where the toolkit does not tell (a layer surface's output).
    void screenChanged();

private:
    // The frame for the surface: given at once while the strip is shown, else when it is next
    // shown, so that a strip never shown (application-window mode) measures no text.
    void applyFrame(const PlacementRect& frame);
    // The frame to the surface, the strip measured and fitted into its width first.
    void placeOnSurface();
    void orderFront();
    void setCompositing(bool active);

    StatusView* m_statusView;
    TransparentContainerView* m_container;
    std::unique_ptr<StripSurface> m_surface;
    std::optional<PlacementRect> m_frame;
    // Shows the strip once the current turn of the event loop is over, so that a strip ordered
    // front and out again in one turn (as at launch in application-window mode) is never mapped.
    QTimer m_showSoon;
};

} // namespace kelvo
