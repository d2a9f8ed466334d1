#pragma once

// Whether a compositing manager runs: the selection _NET_WM_CM_S<screen> has an owner.
// Checked once a second while watching, so the overlay follows a compositor that starts or
// goes away. Without an X11 connection it reports none and does not poll.

#include <QObject>
#include <QTimer>

#include <xcb/xcb.h>

namespace kelvo::x11 {

class CompositorWatch : public QObject
{
    Q_OBJECT
public:
    explicit CompositorWatch(QObject* parent = nullptr);

    bool isActive() const { return m_active; }
    // A fresh look at the selection now; emits changed() when the answer differs.
    void check();

signals:
    void changed(bool active);

private:
    bool queryOwner() const;

    xcb_atom_t m_selection = XCB_ATOM_NONE;
    bool m_active = false;
    QTimer m_poll;
};

} // namespace kelvo::x11
