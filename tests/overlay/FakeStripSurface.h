#pragma once

// A strip surface without a window system: a plain widget holds the content, the screen is
// what the test says, and what the controller asked for is kept to be looked at.

#include "overlay/StripSurface.h"
#include "overlay/TransparentContainerView.h"

#include <QVBoxLayout>

#include <memory>

namespace kelvo::test {

class FakeStripSurface : public StripSurface
{
public:
    explicit FakeStripSurface(const StripContent& content) : m_window(std::make_unique<QWidget>())
    {
        m_window->setAttribute(Qt::WA_DontShowOnScreen);
        (new QVBoxLayout(m_window.get()))->addWidget(content.container);
    }

    QWidget* window() const override { return m_window.get(); }
    std::optional<ScreenGeometry> screenGeometry() const override { return screen; }
    void setFrame(const PlacementRect& f) override { frame = f; }
    void show() override
    {
        m_shown = true;
        ++shows;
    }
    void hide() override { m_shown = false; }
    bool isShown() const override { return m_shown; }
    QRect geometry() const override { return QRect(0, 0, 1440, 28); }
    bool ignoresMouseEvents() const override { return m_ignores; }
    void setIgnoresMouseEvents(bool ignores) override { m_ignores = ignores; }
    std::vector<QRect> inputRects() const override { return {}; }
    bool isCompositing() const override { return compositing; }
    QWidget* hoveredView() const override { return nullptr; }
    bool isToolTipShown() const override { return false; }

    void setCompositing(bool active)
    {
        compositing = active;
        emit compositingChanged(active);
    }

    std::optional<ScreenGeometry> screen;
    PlacementRect frame;
    bool compositing = false;
    int shows = 0;

private:
    std::unique_ptr<QWidget> m_window;
    bool m_shown = false;
    bool m_ignores = true;
};

} // namespace kelvo::test
