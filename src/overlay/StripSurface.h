#pragma once

// Where the strip is shown: one kind of window or surface per kind of desktop. It holds the
// strip's widgets, knows the screen it is placed on, takes the pointer only where the strip's
// views want it and shows their tips. The controller decides where and when it shows.

#include "overlay/OverlayPlacement.h"

#include <QObject>
#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

namespace kelvo {

class StatusView;
class TransparentContainerView;

// The strip's widgets: the container with the status row in it.
struct StripContent
{
    TransparentContainerView* container = nullptr;
    StatusView* statusView = nullptr;
};

class StripSurface : public QObject
{
    Q_OBJECT
public:
    ~StripSurface() override = default;

    // The top-level widget that holds the content; on some backends it is never put on
    // screen itself and only lends its widgets' pixels.
    virtual QWidget* window() const = 0;
    // The screen and the room its panels leave, bottom-left based; nothing without a screen.
    virtual std::optional<ScreenGeometry> screenGeometry() const = 0;
    // The strip's frame, bottom-left based, as the placement computed it.
    virtual void setFrame(const PlacementRect& frame) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
    // Where the strip lies on screen, in the toolkit's coordinates.
    virtual QRect geometry() const { return window()->geometry(); }

    // While it ignores the mouse every click passes; otherwise the input rectangles take it.
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;
    // The parts that take the pointer, in the window's coordinates.
    virtual std::vector<QRect> inputRects() const = 0;

    // Whether what lies beneath shows through the strip's translucent pixels.
    virtual bool isCompositing() const = 0;

    // Whether the host that draws the strip (a desktop shell) takes the hot key itself now: the
    // program's own key grab then sees only stray presses, such as a held key whose repeats
    // reach the program's window once it has the focus.
    virtual bool bindsHotKey() const { return false; }

    // The view whose tip is shown or pending, if any.
    virtual QWidget* hoveredView() const = 0;
    virtual bool isToolTipShown() const = 0;

signals:
    void compositingChanged(bool active);
    // The screen or the panels changed where the toolkit does not tell: place again.
    void screenChanged();
};

} // namespace kelvo
