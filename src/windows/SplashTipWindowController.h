#pragma once

#include <QObject>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

class QLabel;
class QTimer;
class QWidget;

namespace kelvo {

class FramePlayer;

// The start-up splash: the animated "kelvo-type.gif", the hot-key tip and a counter of the
// seconds since it appeared. Closes itself after a few seconds or at a click.
class SplashTipWindowController : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* tipText = "Tip: Press Ctrl+Alt+Shift+P to change modes";
    static constexpr const char* pictureName = "kelvo-type.gif";
    static constexpr int windowWidth = 520;
    static constexpr int windowHeight = 360;

    // The picture from the resources folder.
    SplashTipWindowController();
    // The picture from this file; none, or a file that is no animation, shows a notice instead.
    explicit SplashTipWindowController(const std::optional<std::filesystem::path>& picture);
    ~SplashTipWindowController() override;

    // Centres the splash in the primary screen's work area and starts counter and deadline.
    // Does nothing without a screen.
    void show();
    // Safe to call any number of times.
    void dismissSplash();
    // Maps the shown splash again, so that it lies above windows mapped after it: some
    // Wayland compositors stack Xwayland windows by map order and ignore stay-on-top.
    void bringToFront();
    // Keeps the splash above that window, where the window manager stacks windows by focus and
    // keeps a splash that did not get the focus below the focused window (mutter): a window is
    // always stacked below the windows that are transient for it.
    void stayAbove(QWidget* window);

    void setDisplayDuration(std::chrono::milliseconds duration);
    QWidget* window() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();

    std::unique_ptr<QWidget> m_window;
    QLabel* m_imageView;
    QLabel* m_tipLabel;
    QLabel* m_counterLabel;
    QTimer* m_timer;
    std::optional<std::chrono::steady_clock::time_point> m_startTime;
    std::chrono::milliseconds m_displayDuration{5000};
    FramePlayer* m_movie = nullptr;
    unsigned m_showings = 0;
};

} // namespace kelvo
