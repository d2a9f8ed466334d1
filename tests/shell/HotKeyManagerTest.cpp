/*
 * Checks the registration of a global hot key from its key and modifier values down to the
 * platform calls, and the mapping of both to X11. RecordingPlatform takes the place of the real
 * service: it notes each request, returns a preset outcome and keeps the handler so that a test
 * can fire it. The manager shares ownership of it, so the records can still be read after the
 * manager is destroyed, which is when the registration is undone. The last test uses a default
 * manager with no X11 connection.
 */
#include "shell/HotKeyManager.h"
#include "shell/X11HotKeys.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvo {
namespace {

using Modifiers = HotKeyManager::Modifiers;
using Key = HotKeyManager::Key;

TEST(HotKeyModifiers, RawValuesAndListsOfMembers)
{
    struct Case
    {
        Modifiers built;
        std::uint32_t raw;
    };
    // Members are joined as bits: 0x100 | 0x800 | 0x200 is 0xb00, or 2816. A repeated member adds
    // nothing, so shift twice with command gives 0x300, not 0x500.
    const Case cases[] = {
        {{Modifiers::command, Modifiers::option, Modifiers::shift}, 2816},
        {{}, 0},
        {{Modifiers::command}, 0x100},
        {{Modifiers::option}, 0x800},
        {{Modifiers::shift}, 0x200},
        {{Modifiers::shift, Modifiers::shift, Modifiers::command}, 0x300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built.rawValue, c.raw);
}

TEST(HotKeyKey, OnlyThePKeysCodeBuildsAKey)
{
    EXPECT_EQ(Key::p.rawValue(), 35u);
    EXPECT_EQ(Key::fromRawValue(35), Key::p);
    // The neighbours 34 and 36 mark the edges. 0x70 is the X11 keysym for the same key, and it is
    // refused because raw values are a different numbering.
    for (std::uint32_t raw : {0u, 34u, 36u, 0x70u, 0xffffffffu})
        EXPECT_FALSE(Key::fromRawValue(raw).has_value()) << raw;
}

struct RecordingPlatform : HotKeyManager::Platform
{
    using Registration = HotKeyManager::Registration;
    // An empty optional makes registerHotKey return no ref, which the manager reports as
    // unavailable.
    std::optional<Registration> outcome = Registration::registered; // nothing: no service
    std::vector<Registration> retries;                            // what each retry finds
    std::vector<std::pair<std::uint32_t, std::uint32_t>> registered; // key code, modifier mask
    std::vector<HotKeyManager::HotKeyRef> unregistered;
    int retried = 0;
    HotKeyManager::Handler handler;

    std::optional<HotKeyManager::HotKeyRef> registerHotKey(Key key, Modifiers modifiers,
                                                           HotKeyManager::Handler h) override
    {
        registered.emplace_back(key.rawValue(), modifiers.rawValue);
        handler = std::move(h);
        if (!outcome)
            return std::nullopt;
        // The entry was added above, so the first ref is 41 and the second 42, which lets the
        // tests tell registrations apart.
        return 40 + registered.size();
    }
    // Needs outcome to hold a value. The tests clear it only before a registration, which then
    // yields no ref to ask about.
    Registration state(HotKeyManager::HotKeyRef) const override { return *outcome; }
    Registration retry(HotKeyManager::HotKeyRef) override
    {
        // Once the list is used up, further retries keep the last outcome; the count still rises.
        if (retried < static_cast<int>(retries.size()))
            outcome = retries[retried];
        ++retried;
        return *outcome;
    }
    void unregisterHotKey(HotKeyManager::HotKeyRef ref) override { unregistered.push_back(ref); }
};

TEST(HotKeyManagerPlatform, RegistersTheCombinationAndUndoesItOnDestruction)
{
    auto platform = std::make_shared<RecordingPlatform>();
    int presses = 0;
    {
        HotKeyManager manager(platform);
        EXPECT_EQ(manager.registerGlobalHotKey({Modifiers::command, Modifiers::option, Modifiers::shift}, Key::p,
                                               [&] { ++presses; }),
                  HotKeyManager::Registration::registered);
        EXPECT_TRUE(manager.isRegistered());
        ASSERT_EQ(platform->registered.size(), 1u);
        EXPECT_EQ(platform->registered[0], std::make_pair(35u, 2816u));
        // Calling the stored handler plays the part of a key press, and each call must reach the
        // callback once.
        platform->handler();
        platform->handler();
        EXPECT_EQ(presses, 2);
        EXPECT_TRUE(platform->unregistered.empty());
    }
    // Read after the inner scope has ended, since the destructor is what undoes the registration.
    EXPECT_EQ(platform->unregistered, std::vector<HotKeyManager::HotKeyRef>{41});
}

TEST(HotKeyManagerPlatform, ANeverRegisteredOrUnavailableManagerUnregistersNothing)
{
    auto platform = std::make_shared<RecordingPlatform>();
    {
        HotKeyManager idle(platform);
        EXPECT_EQ(idle.retry(), HotKeyManager::Registration::unavailable);
    }
    {
        platform->outcome = std::nullopt;
        HotKeyManager unavailable(platform);
        EXPECT_EQ(unavailable.registerGlobalHotKey({Modifiers::command}, Key::p, [] {}),
                  HotKeyManager::Registration::unavailable);
        EXPECT_FALSE(unavailable.isRegistered());
        EXPECT_EQ(unavailable.retry(), HotKeyManager::Registration::unavailable);
    }
    EXPECT_TRUE(platform->unregistered.empty());
    // Without a ref, retry answers unavailable by itself and never reaches the platform.
    EXPECT_EQ(platform->retried, 0);
}

// Held by another program at first: kept, tried again on each retry until it is ours.
TEST(HotKeyManagerPlatform, ATakenCombinationIsRegisteredOnTheRetryAfterItIsFree)
{
    using R = HotKeyManager::Registration;
    auto platform = std::make_shared<RecordingPlatform>();
    platform->outcome = R::taken;
    // The first retry still finds the key taken, the second gets it.
    platform->retries = {R::taken, R::registered};
    {
        HotKeyManager manager(platform);
        EXPECT_EQ(manager.registerGlobalHotKey({Modifiers::command}, Key::p, [] {}), R::taken);
        EXPECT_FALSE(manager.isRegistered());
        EXPECT_EQ(manager.retry(), R::taken);
        EXPECT_EQ(manager.retry(), R::registered);
        EXPECT_TRUE(manager.isRegistered());
    }
    // One ref serves from the refused start through both retries, so a single undo is enough.
    EXPECT_EQ(platform->unregistered, std::vector<HotKeyManager::HotKeyRef>{41});
}

TEST(HotKeyManagerPlatform, ASecondRegistrationLeavesOnlyTheNewerOneToUndo)
{
    auto platform = std::make_shared<RecordingPlatform>();
    {
        HotKeyManager manager(platform);
        manager.registerGlobalHotKey({Modifiers::command}, Key::p, [] {});
        manager.registerGlobalHotKey({Modifiers::shift}, Key::p, [] {});
    }
    EXPECT_EQ(platform->unregistered, std::vector<HotKeyManager::HotKeyRef>{42});
}

TEST(X11HotKeysMapping, CommandIsControlOptionIsAltShiftIsShift)
{
    struct Case
    {
        Modifiers modifiers;
        std::uint16_t mask; // Shift 0x1, Control 0x4, Mod1 0x8
    };
    // The full combination gives 0x1 | 0x4 | 0x8, or 0xd. Bits that match no member are dropped,
    // so 0x1000 becomes 0.
    const Case cases[] = {
        {{Modifiers::command, Modifiers::option, Modifiers::shift}, 0x1 | 0x4 | 0x8},
        {{Modifiers::command}, 0x4},
        {{Modifiers::option}, 0x8},
        {{Modifiers::shift}, 0x1},
        {{}, 0},
        {Modifiers(0x1000), 0}, // a bit without a member
    };
    for (const Case& c : cases)
        EXPECT_EQ(X11HotKeys::modifierMask(c.modifiers), c.mask) << c.modifiers.rawValue;
    // The keysym names the symbol, lower-case p, while AD10 is the XKB name of a key position on
    // the upper letter row.
    EXPECT_EQ(X11HotKeys::keysym(Key::p), 0x70u);
    EXPECT_STREQ(X11HotKeys::keyName(Key::p), "AD10");
}

TEST(X11HotKeysWithoutX11, RegistrationIsUnavailable)
{
    // No application object, hence no X11 connection: the program then runs without a hot key.
    HotKeyManager manager;
    EXPECT_EQ(manager.registerGlobalHotKey({Modifiers::command, Modifiers::option, Modifiers::shift}, Key::p, [] {}),
              HotKeyManager::Registration::unavailable);
    EXPECT_FALSE(manager.isRegistered());
}

} // namespace
} // namespace kelvo
