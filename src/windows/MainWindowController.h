#pragma once

#include "monitoring/ServiceChecker.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>

class QMenuBar;
class QObject;
class QWidget;

namespace kelvo {

class AppStatusView;

// The ordinary application window: the status panel across its width and, bottom left, a
// refresh button and a button that switches to status-bar mode. Closing only hides it. When
// the screens change, a window left outside the available area is brought back in.
class MainWindowController
{
public:
    struct Actions
    {
        std::function<void()> onRefresh;
        std::function<void()> onMinimizeToStatusBar;
        // After the window came or went, also by the window manager (close button, minimise,
        // restore); isVisible() tells which.
        std::function<void()> onVisibilityChanged;
    };

    static constexpr int contentWidth = 720;
    static constexpr int contentHeight = 420;

    MainWindowController(std::shared_ptr<ServiceChecker> serviceChecker, Actions actions);
    ~MainWindowController();
    MainWindowController(const MainWindowController&) = delete;
    MainWindowController& operator=(const MainWindowController&) = delete;

    // Shows, raises and activates the window (restoring it when minimised).
    void show();
    void hide();
    // False before the first show, after hide or close, and while minimised.
    bool isVisible() const;
    QWidget* window() const;
    // The bar goes above the content, which keeps its size: the window grows by the bar.
    void setMenuBar(QMenuBar* bar);
    AppStatusView* statusView() const { return m_statusView; }
    // After a change of the screens: a frame left outside the available area comes back in.
    void keepOnScreen();

    void didTapRefresh();
    void didTapMinimize();

private:
    void centre();
    // The content at its own size, or smaller where the available area is smaller.
    void fitToScreen();

    AppStatusView* m_statusView;
    QWidget* m_content = nullptr;
    Actions m_actions;
    class Window;
    std::unique_ptr<Window> m_window;
    // Where the window's client area stood when it was last hidden: it comes back exactly there.
    std::optional<QPoint> m_hiddenAt;
    std::unique_ptr<QObject> m_visibilityWatch;
    std::unique_ptr<QObject> m_frameWatch;
    bool m_checkFrameAfterShow = false;
};

} // namespace kelvo
