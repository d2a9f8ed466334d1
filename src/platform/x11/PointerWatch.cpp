#include "platform/x11/PointerWatch.h"

#include "platform/x11/XcbConnection.h"

#include <QCoreApplication>

#include <xcb/xinput.h>

namespace kelvo::x11 {

PointerWatch::PointerWatch(QObject* parent)
    : QObject(parent)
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
    setEnabled(false);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void PointerWatch::setEnabled(bool enabled)
{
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
    // Qt has announced XInput 2 on this connection already, which raw events need.
    struct
    {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } events{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, rawMotion ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u};
    xcb_input_xi_select_events(conn, root, 1, &events.head);
    xcb_flush(conn);
}

bool PointerWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_enabled || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    if (generic->extension == m_opcode && generic->event_type == XCB_INPUT_RAW_MOTION)
        emit moved();
    return false;
}

} // namespace kelvo::x11
