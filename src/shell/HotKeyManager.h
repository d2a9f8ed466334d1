#pragma once

// One global key combination whose presses call a handler on the main thread, whichever
// application is in front. The combination is registered through a Platform; on X11 that is
// a key grab on the root window.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace kelvo {

class HotKeyManager
{
public:
    // Modifier bits of a hot-key registration: command 0x100, shift 0x200, option 0x800.
    struct Modifiers
    {
        std::uint32_t rawValue = 0;

        static const Modifiers command;
        static const Modifiers option;
        static const Modifiers shift;

        constexpr Modifiers() = default;
        constexpr explicit Modifiers(std::uint32_t raw) : rawValue(raw) {}
        constexpr Modifiers(std::initializer_list<Modifiers> members)
        {
            for (Modifiers m : members)
                rawValue |= m.rawValue;
        }

        constexpr bool contains(Modifiers other) const { return (rawValue & other.rawValue) == other.rawValue; }
        constexpr bool operator==(const Modifiers&) const = default;
    };

    // A key by its layout-independent key code (35 is p).
    class Key
    {
    public:
        static const Key p;

        static constexpr std::optional<Key> fromRawValue(std::uint32_t raw)
        {
            if (raw == 35)
                return Key(raw);
            return std::nullopt;
        }
        constexpr std::uint32_t rawValue() const { return m_raw; }
        constexpr bool operator==(const Key&) const = default;

    private:
        constexpr explicit Key(std::uint32_t raw) : m_raw(raw) {}
        std::uint32_t m_raw;
    };

    using Handler = std::function<void()>;
    using HotKeyRef = std::uint64_t;

    enum class Registration {
        registered,
        taken,       // another program holds the combination; retry() tries again
        noKey,       // the keyboard map has no key for it; retry() tries again
        unavailable, // no hot-key service in this session
    };

    // Where a combination is registered. registerHotKey gives nothing where there is no such
    // service; otherwise a reference that stays valid while the platform waits for the key.
    class Platform
    {
    public:
        virtual ~Platform() = default;
        virtual std::optional<HotKeyRef> registerHotKey(Key key, Modifiers modifiers, Handler handler) = 0;
        virtual Registration state(HotKeyRef ref) const = 0;
        virtual Registration retry(HotKeyRef ref) = 0;
        virtual void unregisterHotKey(HotKeyRef ref) = 0;
    };

    // On the X11 connection of the running application, if there is one.
    HotKeyManager();
    explicit HotKeyManager(std::shared_ptr<Platform> platform);
    ~HotKeyManager();
    HotKeyManager(const HotKeyManager&) = delete;
    HotKeyManager& operator=(const HotKeyManager&) = delete;

    Registration registerGlobalHotKey(Modifiers modifiers, Key key, Handler handler);
    // Cheap while registered. Gives the state after the try.
    Registration retry();
    bool isRegistered() const;

private:
    std::shared_ptr<Platform> m_platform;
    std::optional<HotKeyRef> m_hotKeyRef;
};

inline constexpr HotKeyManager::Modifiers HotKeyManager::Modifiers::command{0x100u};
inline constexpr HotKeyManager::Modifiers HotKeyManager::Modifiers::option{0x800u};
inline constexpr HotKeyManager::Modifiers HotKeyManager::Modifiers::shift{0x200u};
inline constexpr HotKeyManager::Key HotKeyManager::Key::p = *HotKeyManager::Key::fromRawValue(35);

} // namespace kelvo
