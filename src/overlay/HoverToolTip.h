#pragma once

// Tool tips of views that the pointer rests on: the hovered view's tip shows after the usual
// delay and goes again after a while, or as soon as the pointer moves to another view or off
// the strip. Where the pointer is comes from the strip's backend, which also draws the tip.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kelvo {

class HoverToolTip : public QObject
{
    Q_OBJECT
public:
    // How long the pointer rests on a view before its tip shows.
    static constexpr int delayMs = 700;
    // How long a tip stays up.
    static constexpr int shownMs = 10000;

    struct Display
    {
        // Shows the view's tip; false where it is not shown after all.
        std::function<bool(QWidget* view)> show;
        std::function<void()> hide;
    };

    explicit HoverToolTip(Display display, QObject* parent = nullptr);

    // The pointer is over this view now; nothing: over none.
    void hover(QWidget* view);
    // Hides the tip and forgets the hovered view.
    void clear();
    // Hides the tip; it comes again only for another view.
    void dismiss();
    // The view whose tip is shown or pending, if any.
    QWidget* hovered() const { return m_hovered; }
    bool isShown() const { return m_shown; }

private:
    void showPending();

    Display m_display;
    QTimer m_delay;
    QTimer m_expiry;
    QPointer<QWidget> m_hovered;
    bool m_shown = false;
};

} // namespace kelvo
