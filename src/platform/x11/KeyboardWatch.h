#pragma once

// Tells when the keyboard's layout or its active group changes (XKB events on Qt's X11
// connection). A burst of events for one change gives one call, on the main thread; events
// that leave the layout and group as they were (a switch between input devices that share a
// keymap, a remapped spare key) give none.

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace kelvo::x11 {

class KeyboardWatch : public QAbstractNativeEventFilter
{
public:
    explicit KeyboardWatch(std::function<void()> onChange);
    ~KeyboardWatch() override;
    KeyboardWatch(const KeyboardWatch&) = delete;
    KeyboardWatch& operator=(const KeyboardWatch&) = delete;

    // False without an X11 connection with XKB; the watch then stays silent.
    bool isWatching() const { return m_xkbFirstEvent != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Layout
    {
        std::uint32_t symbolsName = 0; // atom naming the layouts, e.g. "pc+us+de:2"
        std::uint8_t lockedGroup = 0;
        bool operator==(const Layout&) const = default;
    };
    static std::optional<Layout> currentLayout();
    void schedule();

    std::function<void()> m_onChange;
    std::uint8_t m_xkbFirstEvent = 0;
    std::optional<Layout> m_layout;
    bool m_pending = false;
    QObject m_context;
};

} // namespace kelvo::x11
