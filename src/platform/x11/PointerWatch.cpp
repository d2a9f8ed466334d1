/*
 * Emits a signal for raw pointer motion seen by the root window while the watch is enabled. The
 * constructor finds the XInput opcode and installs the event filter, but motion is not selected
 * until setEnabled turns it on. The opcode stays 0 when the extension is absent, and the other
 * methods then do nothing. Events are only observed, so Qt still receives them.
 */
#include "platform/x11/PointerWatch.h"

#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>
#include <xcb/xinput.h>

namespace kelvo::x11 {

PointerWatch::PointerWatch(QObject* parent) : QObject(parent)
{
    xcb_connection_t* conn = connection();
    if (!conn)
        return;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_input_id);
    if (!ext || !ext->present)
        return;
    m_opcode = ext->major_opcode;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PointerWatch::~PointerWatch()
{
    if (m_opcode == 0)
        return;
    // The selection belongs to the connection, not to this object, so it has to be withdrawn here.
    setEnabled(false);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void PointerWatch::setEnabled(bool enabled)
{
    // An unchanged state returns early, since select() waits for a server reply.
    if (m_opcode == 0 || enabled == m_enabled)
        return;
    m_enabled = enabled;
    select(enabled);
}

void PointerWatch::select(bool rawMotion)
{
    xcb_connection_t* conn = connection();
    const xcb_window_t root = rootWindow();
    if (!conn || root == 0)
        return;
    // Raw events come from the physical (and test) devices, so the mask is the one for all
    // devices, which Qt also uses on the root window: keep its bits and change only ours.
    uint32_t mask = 0;
    // Selecting replaces the connection's whole mask for that device on the window, hence the read
    // first. From 0x800, enabling gives 0x20800 and disabling gives 0x800 again.
    std::unique_ptr<xcb_input_xi_get_selected_events_reply_t, decltype(&std::free)> selected(
        xcb_input_xi_get_selected_events_reply(conn, xcb_input_xi_get_selected_events(conn, root), nullptr),
        &std::free);
    if (selected) {
        for (auto it = xcb_input_xi_get_selected_events_masks_iterator(selected.get()); it.rem > 0;
             xcb_input_event_mask_next(&it)) {
            if (it.data->deviceid == XCB_INPUT_DEVICE_ALL && it.data->mask_len > 0)
                mask = xcb_input_event_mask_mask(it.data)[0];
        }
    }
    if (rawMotion)
        mask |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    else
        mask &= ~uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION);
    // The request reads the mask words directly behind the header, so the two must be adjacent;
    // the 1 is the mask length in four-byte units.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } events{{XCB_INPUT_DEVICE_ALL, 1}, mask};
    xcb_input_xi_select_events(conn, root, 1, &events.head);
    xcb_flush(conn);
}

bool PointerWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Motion already queued when the watch is disabled is ignored here.
    if (!m_enabled || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    // Extensions share the generic event code, so the opcode must match before event_type has its
    // XInput meaning.
    if (generic->extension == m_opcode && generic->event_type == XCB_INPUT_RAW_MOTION)
        emit moved();
    return false;
}

} // namespace kelvo::x11
