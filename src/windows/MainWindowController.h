#pragma once

#include "monitoring/ServiceChecker.h"

#include <functional>
#include <memory>

class QWidget;

namespace kelvo {

class AppStatusView;

// The ordinary application window: the status panel across its width and, bottom left, a
// refresh button and a button that switches to status-bar mode. Closing only hides it.
class MainWindowController
{
public:
    struct Actions
    {
        std::function<void()> onRefresh;
        std::function<void()> onMinimizeToStatusBar;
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

    void didTapRefresh();
    void didTapMinimize();

private:
    AppStatusView* m_statusView;
    Actions m_actions;
    std::unique_ptr<QWidget> m_window;
};

} // namespace kelvo
