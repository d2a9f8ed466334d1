/*
 * Feeds recorded sequences of key events to HeldKey and counts the presses it reports as new. The
 * key's auto-repeat must not count again, whether or not the server sends releases between
 * repeats. The decision rests on keycodes and event times alone, so no X server is needed.
 */
#include "platform/x11/HeldKey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::x11 {
namespace {

struct Event
{
    bool press;
    std::uint8_t keycode;
    // Server time in milliseconds, which wraps at 32 bits.
    std::uint32_t time;
};

// Each row: the key events as the X server sends them, and how many of them are new presses.
TEST(HeldKeyTest, OnePressPerHoldWhateverTheRepeatsLookLike)
{
    constexpr std::uint8_t p = 33;
    constexpr std::uint8_t o = 32;
    struct Case
    {
        std::string name;
        std::vector<Event> events;
        int presses;
    };
    // A release ends the hold only if the next press has another time: 1660 and 1660 is a repeat,
    // 1080 and 1081 a new press. A gap of 660 still belongs to the hold, one of 7340 does not.
    // Across the wrap, 0xFFFFFFF0 to 0x20 must count as 48.
    const std::vector<Case> cases = {
        {"a tap", {{true, p, 1000}, {false, p, 1080}}, 1},
        {"detectable auto-repeat: presses, then one release",
         {{true, p, 1000}, {true, p, 1660}, {true, p, 1700}, {true, p, 1740}, {false, p, 2500}},
         1},
        {"plain auto-repeat: release and press at the same time",
         {{true, p, 1000}, {false, p, 1660}, {true, p, 1660}, {false, p, 1700}, {true, p, 1700}, {false, p, 2500}},
         1},
        {"two taps in a row", {{true, p, 1000}, {false, p, 1080}, {true, p, 1200}, {false, p, 1290}}, 2},
        {"a release and a press close together but not at once",
         {{true, p, 1000}, {false, p, 1080}, {true, p, 1081}},
         2},
        {"another key between presses", {{true, p, 1000}, {true, o, 1100}, {true, p, 1200}}, 3},
        {"the release never came: a press long after the last repeat is new",
         {{true, p, 1000}, {true, p, 1660}, {true, p, 9000}},
         2},
        {"server time wrapping while held",
         {{true, p, 0xFFFFFF00u}, {true, p, 0xFFFFFFF0u}, {true, p, 0x20u}, {false, p, 0x40u}, {true, p, 0x90u}},
         2},
    };
    for (const Case& c : cases) {
        // Each row starts with a fresh object, so no held key carries over.
        HeldKey key(1160);
        int presses = 0;
        for (const Event& e : c.events) {
            if (e.press)
                presses += key.press(e.keycode, e.time) ? 1 : 0;
            else
                key.release(e.keycode, e.time);
        }
        EXPECT_EQ(presses, c.presses) << c.name;
    }
}

TEST(HeldKeyTest, ResetForgetsTheHeldKey)
{
    HeldKey key;
    EXPECT_TRUE(key.press(33, 1000));
    EXPECT_TRUE(key.isHeld());
    key.reset();
    EXPECT_FALSE(key.isHeld());
    // Without the reset, the same key 40 ms later would pass for a repeat.
    EXPECT_TRUE(key.press(33, 1040)) << "after a re-grab the next press counts";
}

} // namespace
} // namespace kelvo::x11
