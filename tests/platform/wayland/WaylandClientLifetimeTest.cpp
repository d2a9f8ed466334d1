// The Wayland client against a real compositor (sway headless, started by the script beside
// this file): pointer focus that outlives its surface, logical sizes at fractional scales. Built with AddressSanitizer,
// so a freed proxy or surface used is fatal.

#include "platform/wayland/LayerSurface.h"
#include "platform/wayland/WaylandClient.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <wayland-client.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace kelvo::wayland {
namespace {

using namespace std::chrono_literals;

// Room for a loaded machine.
constexpr auto kPatience = 20s;

void sway(const std::string& command)
{
    ASSERT_EQ(std::system(("swaymsg -q " + command).c_str()), 0) << command;
}

// A pointer on the compositor's seat, driven from a connection of its own.
class VirtualPointer
{
public:
    VirtualPointer()
    {
        m_display = wl_display_connect(nullptr);
        if (!m_display)
            return;
        wl_registry* registry = wl_display_get_registry(m_display);
        static const wl_registry_listener listener = {
            [](void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
                if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
                    *static_cast<zwlr_virtual_pointer_manager_v1**>(data) =
                        static_cast<zwlr_virtual_pointer_manager_v1*>(
                            wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry, &listener, &m_manager);
        wl_display_roundtrip(m_display);
        wl_registry_destroy(registry);
        if (m_manager)
            m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(m_manager, nullptr);
    }
    ~VirtualPointer()
    {
        if (m_pointer)
            zwlr_virtual_pointer_v1_destroy(m_pointer);
        if (m_manager)
            zwlr_virtual_pointer_manager_v1_destroy(m_manager);
        if (m_display)
            wl_display_disconnect(m_display);
    }
    bool isReady() const { return m_pointer != nullptr; }
    // Returns once the compositor has handled the motion, and so has sent its events on.
    void moveTo(int x, int y, QSize extent)
    {
        zwlr_virtual_pointer_v1_motion_absolute(m_pointer, ++m_time, uint32_t(x), uint32_t(y), uint32_t(extent.width()),
                                                uint32_t(extent.height()));
        zwlr_virtual_pointer_v1_frame(m_pointer);
        wl_display_roundtrip(m_display);
    }

private:
    wl_display* m_display = nullptr;
    zwlr_virtual_pointer_manager_v1* m_manager = nullptr;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
    uint32_t m_time = 0;
};

class WaylandClientLifetimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_client = WaylandClient::connectWithLayerShell();
        ASSERT_TRUE(m_client) << "no compositor with a layer shell on WAYLAND_DISPLAY";
    }

    bool eventually(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline || !m_client->roundtrip())
                return false;
            poll(nullptr, 0, 20);
        }
        return true;
    }

    // A mapped surface in the top-left corner that takes the pointer everywhere.
    std::unique_ptr<LayerSurface> mappedSurface(std::vector<PointerEvent::Type>& events)
    {
        LayerSurface::Options options;
        options.layer = LayerSurface::Layer::overlay;
        options.anchor = LayerSurface::top | LayerSurface::left;
        options.size = QSize(200, 100);
        options.inputless = false;
        options.nameSpace = "lifetime-test";
        LayerSurface::Callbacks callbacks;
        callbacks.pointer = [&events](const PointerEvent& event) { events.push_back(event.type); };
        auto surface = std::make_unique<LayerSurface>(*m_client, options, callbacks);
        EXPECT_TRUE(eventually([&] { return surface->isConfigured(); }));
        surface->canvas().fill(Qt::darkCyan);
        EXPECT_TRUE(surface->present(QRegion(surface->rect())));
        m_client->roundtrip();
        return surface;
    }

    std::unique_ptr<WaylandClient> m_client;
};

TEST_F(WaylandClientLifetimeTest, MotionQueuedForADestroyedSurfaceGoesNowhere)
{
    VirtualPointer pointer;
    ASSERT_TRUE(pointer.isReady()) << "the compositor offers no virtual pointer";
    const QSize extent = m_client->outputSize();
    std::vector<PointerEvent::Type> events;
    auto surface = mappedSurface(events);
    pointer.moveTo(50, 50, extent);
    ASSERT_TRUE(eventually([&] { return !events.empty() && events.front() == PointerEvent::Type::enter; }));

    // Motion the compositor has sent and the client has not read yet, then the surface goes
    // (as when a click on the strip's button switches modes).
    for (int i = 1; i <= 3; ++i)
        pointer.moveTo(50 + 10 * i, 50, extent);
    pollfd readable{wl_display_get_fd(m_client->display()), POLLIN, 0};
    ASSERT_EQ(poll(&readable, 1, int(std::chrono::milliseconds(kPatience).count())), 1);
    events.clear();
    surface.reset();
    wl_display* display = m_client->display();
    ASSERT_EQ(wl_display_prepare_read(display), 0);
    ASSERT_GE(wl_display_read_events(display), 0);
    EXPECT_GE(wl_display_dispatch_pending(display), 3) << "the motion was not queued";
    EXPECT_TRUE(events.empty());

    // The next surface under the pointer gets its own enter, then motion. The enter carries
    // the position: sway 1.7 follows it with a motion to the same place, sway 1.10 does not.
    auto next = mappedSurface(events);
    pointer.moveTo(40, 40, extent);
    ASSERT_TRUE(eventually([&] { return !events.empty(); }));
    EXPECT_EQ(events.front(), PointerEvent::Type::enter);
    pointer.moveTo(45, 40, extent);
    EXPECT_TRUE(eventually([&] { return events.size() >= 2 && events.back() == PointerEvent::Type::motion; }));
}

TEST_F(WaylandClientLifetimeTest, LogicalSizeFollowsFractionalScales)
{
    ASSERT_EQ(m_client->outputSize(), QSize(1440, 900));
    wl_output* first = m_client->primaryOutput();

    // sway 1.7 states 1.5 as the integer scale 2; the logical size is the mode over 1.5.
    sway("output HEADLESS-1 scale 1.5");
    EXPECT_TRUE(eventually([&] { return m_client->outputSize() == QSize(960, 600); }))
        << m_client->outputSize().width() << "x" << m_client->outputSize().height();
    EXPECT_EQ(m_client->outputScale(), 2);
    sway("output HEADLESS-1 scale 1.25");
    EXPECT_TRUE(eventually([&] { return m_client->outputSize() == QSize(1152, 720); }));
    sway("output HEADLESS-1 scale 1");
    EXPECT_TRUE(eventually([&] { return m_client->outputSize() == QSize(1440, 900); }));
    EXPECT_EQ(m_client->primaryOutput(), first);
}

} // namespace
} // namespace kelvo::wayland

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
