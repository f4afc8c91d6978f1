/*
 * Feeds hand-made key, pointer and pad events to an Input object and checks what its queries
 * answer, with no window or device involved. A frame starts at BeginFrame, the setters then record
 * events, and the queries read the result before the next BeginFrame ends that frame's edges. Held
 * state outlives the frame, which is why tests about edges call BeginFrame between steps while
 * those about axes can leave it out. Each test builds its own Input, so no state passes from one
 * test to another.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace hs {
namespace {

// Rows of the edge table in input.h: events fed during one frame, then what is read.
TEST(Input, KeyEdgesFollowTheFrameTable) {
    // Events are in the order they arrive, true for a press and false for a release. The three
    // flags are the answers expected after the last of them.
    struct Row {
        std::vector<bool> events;
        bool down, held, up;
    };
    const Row rows[] = {
        {{true}, true, true, false},         // pressed
        {{}, false, true, false},            // still pressed
        {{true}, false, true, false},        // OS repeat while held
        {{false}, false, false, true},       // released
        {{}, false, false, false},           // idle
        {{true, false}, true, false, true},  // tap inside one frame
        {{false}, false, false, false},      // release of a released key
    };
    // One Input serves all rows, so each row starts from the state the row before left. The second
    // row expects held only because the first pressed the key; reordering rows changes their
    // meaning.
    Input in;
    for (size_t i = 0; i < std::size(rows); ++i) {
        in.BeginFrame();
        // Edges come from the events themselves, not from comparing held state between frames. A
        // press and release in one frame leaves held false, yet both down and up must be true.
        for (bool e : rows[i].events) in.SetKey("space", e);
        EXPECT_EQ(in.KeyDown("space"), rows[i].down) << "row " << i;
        EXPECT_EQ(in.KeyHeld("space"), rows[i].held) << "row " << i;
        EXPECT_EQ(in.KeyUp("space"), rows[i].up) << "row " << i;
    }
}

TEST(Input, PointerEdgesPositionAndDelta) {
    Input in;
    in.BeginFrame();
    in.SetPointer(true, {10, 20});
    EXPECT_TRUE(in.PointerDown());
    EXPECT_TRUE(in.PointerHeld());
    in.BeginFrame();
    // The delta is measured from the last frame's position: (15, 18) minus (10, 20) gives (5, -2).
    in.MovePointer({15, 18});
    EXPECT_FALSE(in.PointerDown());
    EXPECT_EQ(in.PointerDelta(), glm::vec2(5, -2));
    EXPECT_EQ(in.PointerPosition(), glm::vec2(15, 18));
    in.BeginFrame();
    EXPECT_EQ(in.PointerDelta(), glm::vec2(0, 0));  // holding still
    in.SetPointer(false, {15, 18});
    EXPECT_TRUE(in.PointerUp());
    EXPECT_FALSE(in.PointerHeld());
}

TEST(Input, KeyNamesResolveWithoutSdlRunning) {
    for (const char* name : {"w", "W", "space", "left", "f12", "enter", "esc", "shift"})
        EXPECT_TRUE(Input::ScancodeFromName(name).has_value()) << name;
    // Letter case does not matter in key names. An unknown name gives an empty optional, and
    // SetKey then returns false and changes nothing.
    EXPECT_EQ(Input::ScancodeFromName("a"), Input::ScancodeFromName("A"));
    EXPECT_FALSE(Input::ScancodeFromName("notakey").has_value());
    Input in;
    EXPECT_FALSE(in.SetKey("notakey", true));
    EXPECT_FALSE(in.KeyHeld("notakey"));
    in.SetKey(-5, true);  // out of range: ignored, no crash
    in.SetKey(100000, true);
    EXPECT_FALSE(in.KeyHeld(-5));
}

TEST(Input, AxesFromKeysAndStickLargerMagnitudeWins) {
    // lx and ly are raw stick values; h and v are the axes expected once keys and stick are
    // combined. The stick is rescaled past the dead zone, so output starts at 0 on its edge and
    // still reaches 1 at full tilt.
    struct Case {
        std::vector<const char*> keys;
        float lx, ly;
        float h, v;
    };
    const Case cases[] = {
        {{}, 0, 0, 0, 0},
        {{"d"}, 0, 0, 1, 0},
        {{"left"}, 0, 0, -1, 0},
        {{"w"}, 0, 0, 0, 1},
        {{"down"}, 0, 0, 0, -1},
        {{"a", "right"}, 0, 0, 0, 0},  // opposite keys cancel
        {{}, 0.1f, -0.1f, 0, 0},       // inside the dead zone
        {{}, 0, -1.0f, 0, 1},          // stick up is hardware y -1
        {{}, 0.6f, 0, (0.6f - kStickDeadzone) / (1 - kStickDeadzone), 0},
        {{"a"}, 0.6f, 0, -1, 0},  // a key at full magnitude beats a part-way stick
    };
    for (const Case& c : cases) {
        // A fresh Input per case keeps held keys apart. Otherwise "d" from one case would cancel
        // "left" in the next.
        Input in;
        in.SetPadConnected(true);
        for (const char* k : c.keys) in.SetKey(k, true);
        in.SetPadAxis(PadAxis::LeftX, c.lx);
        in.SetPadAxis(PadAxis::LeftY, c.ly);
        EXPECT_NEAR(in.GetAxis("Horizontal"), c.h, 1e-5f)
            << c.keys.size() << " keys, stick " << c.lx << "," << c.ly;
        EXPECT_NEAR(in.GetAxis("Vertical"), c.v, 1e-5f)
            << c.keys.size() << " keys, stick " << c.lx << "," << c.ly;
    }
}

TEST(Input, LookAxesOverridesAndUnplugging) {
    Input in;
    in.SetPadConnected(true);
    in.SetPadAxis(PadAxis::RightX, 1.0f);
    in.SetPadAxis(PadAxis::RightY, 1.0f);  // diagonal past full: magnitude capped at 1
    // The raw stick (1, 1) has length 1.414, so it is scaled back to about 0.707 on each axis.
    // Look().y is negative because hardware y grows downwards.
    EXPECT_NEAR(glm::length(in.Look()), 1.0f, 1e-5f);
    EXPECT_LT(in.Look().y, 0.0f);

    in.SetAxisOverride("Horizontal", 3.0f);
    EXPECT_EQ(in.GetAxis("Horizontal"), 1.0f);  // clamped
    // An empty optional removes the override, so the axis reads live input again, which is 0 here.
    in.SetAxisOverride("Horizontal", std::nullopt);
    EXPECT_EQ(in.GetAxis("Horizontal"), 0.0f);
    in.SetAxisOverride("Sideways", 1.0f);  // unknown: ignored
    EXPECT_EQ(in.GetAxis("Sideways"), 0.0f);

    in.SetPadButton(PadButton::South, true);
    EXPECT_TRUE(in.ButtonHeld("Jump"));
    in.SetPadConnected(false);  // unplugged mid-press: released, sticks centred
    EXPECT_FALSE(in.ButtonHeld("Jump"));
    EXPECT_TRUE(in.PadButtonUp(PadButton::South));
    EXPECT_EQ(in.Look(), glm::vec2(0.0f));
}

TEST(Input, VirtualButtonsMapKeysAndPad) {
    Input in;
    in.BeginFrame();
    in.SetKey("space", true);
    // Virtual names cover both devices: the space key triggers "Jump" here, and the pad's East
    // button triggers "Cancel" below. ButtonDown also takes a pad button's own names, "east" or
    // "B", and answers false to an unknown one.
    EXPECT_TRUE(in.ButtonDown("Jump"));
    EXPECT_FALSE(in.ButtonDown("Submit"));
    in.BeginFrame();
    in.SetPadConnected(true);
    in.SetPadButton(PadButton::East, true);
    EXPECT_TRUE(in.ButtonDown("Cancel"));
    EXPECT_TRUE(in.ButtonDown("east"));
    EXPECT_TRUE(in.ButtonDown("B"));
    EXPECT_FALSE(in.ButtonDown("nonsense"));
    in.BeginFrame();
    EXPECT_FALSE(in.ButtonDown("Cancel")) << "a button's press lasts one frame";
    EXPECT_TRUE(in.PadButtonHeld(PadButton::East));
    EXPECT_EQ(Input::PadButtonFromName("dpup"), PadButton::DpadUp);
}

TEST(Input, RumbleReachesTheSinkOnlyWithAPad) {
    Input in;
    std::vector<std::tuple<float, float, int>> calls;
    in.SetRumbleSink([&](float lo, float hi, int ms) { calls.emplace_back(lo, hi, ms); });
    in.Rumble(0.5f, 0.5f, 55);
    EXPECT_TRUE(calls.empty());
    in.SetPadConnected(true);
    // Strengths are clamped to 0..1, so 2.0 and -1.0 arrive as 1.0 and 0.0. The earlier call
    // without a pad was dropped, not queued, which is why only one call is counted.
    in.Rumble(2.0f, -1.0f, 55);
    in.Rumble(1.0f, 1.0f, 0);  // zero length: nothing
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(1.0f, 0.0f, 55));
    Input noSink;
    noSink.SetPadConnected(true);
    noSink.Rumble(1, 1, 10);  // no sink: no-op
}

}  // namespace
}  // namespace hs
