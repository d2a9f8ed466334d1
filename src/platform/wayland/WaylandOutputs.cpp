/*
 * Keeps a record of each compositor output and answers which one is primary and how it is placed
 * and scaled. Events write to an output's pending state, and a done copies that to the current
 * state, which the queries read; the owner is told only when something differs. The xdg-output
 * manager may arrive before or after the outputs, so both add() and useXdgOutputs() lead to
 * watchLogicalSize().
 */
#include "platform/wayland/WaylandOutputs.h"

#include "platform/wayland/OutputLayout.h"

#include "xdg-output-unstable-v1-client-protocol.h"

#include <QGuiApplication>
#include <QScreen>

#include <wayland-client.h>

#include <algorithm>

namespace kelvo::wayland {

// Held by unique_ptr, because its address is the listeners' data and must stay the same when the
// vector grows or shrinks.
struct WaylandOutputs::Output
{
    WaylandOutputs* outputs;
    uint32_t name;
    wl_output* proxy;
    zxdg_output_v1* xdg = nullptr;
    // What the events since the last done said, and what that done made current.
    OutputState pending;
    OutputState current;
    bool told = false;
};

struct OutputListeners
{
    using Output = WaylandOutputs::Output;
    static const wl_output_listener output;
    static const zxdg_output_v1_listener xdgOutput;

    // Makes the pending state current as one step, so no query sees a new mode with an old scale.
    // The pending state is kept afterwards, as the next group may name only what changed: a lone
    // scale of 2 and a done leave the mode as it was and report a change, while a further done
    // with nothing new stays silent. The copy comes before the callback, whose receivers may query
    // at once.
    static void commit(Output& output)
    {
        const bool changed = !output.told || output.pending.mode != output.current.mode ||
                             output.pending.scale != output.current.scale ||
                             output.pending.logical != output.current.logical;
        output.current = output.pending;
        output.told = true;
        if (changed)
            output.outputs->m_callbacks.changed();
    }

    static void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                               int32_t)
    {
    }
    static void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
    {
        // An output may list modes it is not using; only the one flagged current counts.
        if (flags & WL_OUTPUT_MODE_CURRENT)
            static_cast<Output*>(data)->pending.mode = QSize(width, height);
    }
    static void outputScale(void* data, wl_output*, int32_t factor)
    {
        // Never below 1, as the mode is divided by the scale where no logical size is stated.
        static_cast<Output*>(data)->pending.scale = std::max(1, factor);
    }
    static void outputDone(void* data, wl_output*) { commit(*static_cast<Output*>(data)); }

    // Moves the rectangle without resizing it, and xdgSize() resizes without moving, so the order
    // of the two does not matter: 1920,0 and then 1920x1080 gives a rectangle at 1920,0 of that
    // size.
    static void xdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y)
    {
        static_cast<Output*>(data)->pending.logical.moveTopLeft(QPoint(x, y));
    }
    static void xdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height)
    {
        static_cast<Output*>(data)->pending.logical.setSize(QSize(width, height));
    }
    // From version 3 on the output's own done closes the group; before, this one does.
    static void xdgDone(void* data, zxdg_output_v1* xdg)
    {
        if (zxdg_output_v1_get_version(xdg) < 3)
            commit(*static_cast<Output*>(data));
    }
    static void xdgName(void*, zxdg_output_v1*, const char*) {}
    static void xdgDescription(void*, zxdg_output_v1*, const char*) {}
};

// The null members are for the name and description events of version 4, which do not come because
// add() binds version 2 at most.
const wl_output_listener OutputListeners::output = {&outputGeometry, &outputMode, &outputDone,
                                                    &outputScale,    nullptr,     nullptr};
const zxdg_output_v1_listener OutputListeners::xdgOutput = {&xdgPosition, &xdgSize, &xdgDone, &xdgName,
                                                            &xdgDescription};

WaylandOutputs::WaylandOutputs(Callbacks callbacks) : m_callbacks(std::move(callbacks)) {}

WaylandOutputs::~WaylandOutputs()
{
    for (const auto& output : m_outputs) {
        if (output->xdg)
            zxdg_output_v1_destroy(output->xdg);
        wl_output_destroy(output->proxy);
    }
    if (m_xdgOutputs)
        zxdg_output_manager_v1_destroy(m_xdgOutputs);
}

// Version 2 is what brings the scale and done events. The output stays out of primary() until its
// first done.
void WaylandOutputs::add(wl_registry* registry, uint32_t name, uint32_t version)
{
    auto* proxy =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
    m_outputs.push_back(std::make_unique<Output>(Output{this, name, proxy, nullptr, {}, {}, false}));
    Output& output = *m_outputs.back();
    wl_output_add_listener(proxy, &OutputListeners::output, &output);
    watchLogicalSize(output);
}

void WaylandOutputs::useXdgOutputs(zxdg_output_manager_v1* manager)
{
    m_xdgOutputs = manager;
    for (const auto& output : m_outputs)
        watchLogicalSize(*output);
}

// Does nothing without a manager or where the output is already watched, so it can be called
// whenever either side turns up.
void WaylandOutputs::watchLogicalSize(Output& output)
{
    if (!m_xdgOutputs || output.xdg)
        return;
    output.xdg = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputs, output.proxy);
    zxdg_output_v1_add_listener(output.xdg, &OutputListeners::xdgOutput, &output);
}

// The record leaves the list before the callbacks run, so a receiver asking for the primary output
// no longer gets this one, while the proxy stays valid until removed() has returned. An output
// that was never told was never reported, so its going is no change.
bool WaylandOutputs::remove(uint32_t name)
{
    const auto output =
        std::find_if(m_outputs.begin(), m_outputs.end(), [&](const auto& o) { return o->name == name; });
    if (output == m_outputs.end())
        return false;
    std::unique_ptr<Output> gone = std::move(*output);
    m_outputs.erase(output);
    m_callbacks.removed(gone->proxy);
    if (gone->xdg)
        zxdg_output_v1_destroy(gone->xdg);
    wl_output_destroy(gone->proxy);
    if (gone->told)
        m_callbacks.changed();
    return true;
}

const WaylandOutputs::Output* WaylandOutputs::find(const wl_output* proxy) const
{
    const auto found =
        std::find_if(m_outputs.begin(), m_outputs.end(), [&](const auto& o) { return o->proxy == proxy; });
    return found == m_outputs.end() ? nullptr : found->get();
}

wl_output* WaylandOutputs::primary() const
{
    std::vector<QRect> rects;
    std::vector<wl_output*> proxies;
    // The two lists are filled side by side, so that the index found among the rectangles names
    // the right proxy. With the first output not told yet and the second told, index 0 is the
    // second output.
    for (const auto& output : m_outputs) {
        if (output->told && !output->current.logicalRect().isEmpty()) {
            rects.push_back(output->current.logicalRect());
            proxies.push_back(output->proxy);
        }
    }
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    const QScreen* screen = gui ? QGuiApplication::primaryScreen() : nullptr;
    const auto index = primaryIndex(rects, screen ? screen->geometry() : QRect());
    return index ? proxies[*index] : nullptr;
}

QRect WaylandOutputs::logicalRect(const wl_output* proxy) const
{
    const Output* output = find(proxy);
    return output ? output->current.logicalRect() : QRect();
}

int WaylandOutputs::scaleOf(const wl_output* proxy) const
{
    const Output* output = find(proxy);
    return output && output->told ? output->current.scale : 1;
}

double WaylandOutputs::pixelRatioOf(const wl_output* proxy) const
{
    const Output* output = find(proxy);
    return output && output->told ? output->current.pixelRatio() : 0;
}

} // namespace kelvo::wayland
