/*
 * Looks up the selection that belongs to this screen, asks for its owner once on construction and
 * then from a timer. The first answer is stored without a signal, so a user reads isActive() first
 * and follows changed() from there.
 */
#include "platform/x11/CompositorWatch.h"

#include "platform/x11/XcbConnection.h"

#include <memory>
#include <string>

namespace kelvo::x11 {

namespace {

constexpr int kPollIntervalMs = 1000;

} // namespace

CompositorWatch::CompositorWatch(QObject* parent) : QObject(parent)
{
    xcb_connection_t* conn = connection();
    if (!conn)
        return;
    m_selection = atom("_NET_WM_CM_S" + std::to_string(screenNumber()));
    if (m_selection == XCB_ATOM_NONE)
        return;
    m_active = queryOwner();
    // Whole-second accuracy is enough here and lets wakeups be grouped.
    m_poll.setTimerType(Qt::VeryCoarseTimer);
    m_poll.setInterval(kPollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &CompositorWatch::check);
    m_poll.start();
}

void CompositorWatch::check()
{
    if (m_selection == XCB_ATOM_NONE)
        return;
    const bool active = queryOwner();
    if (active == m_active)
        return;
    m_active = active;
    emit changed(active);
}

bool CompositorWatch::queryOwner() const
{
    xcb_connection_t* conn = connection();
    if (!conn)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(conn, xcb_get_selection_owner(conn, m_selection), nullptr), &std::free);
    // A failed request counts as no compositor, the same as a selection without an owner.
    return reply && reply->owner != XCB_NONE;
}

} // namespace kelvo::x11
