// The engine's pause: what starts and ends it, and what stands still while it lasts.
#include <gtest/gtest.h>

#include "engine/anim/anim_setup.h"
#include "engine/anim/tween_service.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/platform/pause.h"

namespace hs {
namespace {

// Checks the pause service on a small engine that has an input service. Tap plays one frame with a
// press in it; the tests pause and resume through it, through Poll with focus lost, or by calling
// Pause and Resume directly, then look at game time, input, time scale or tweens. Member order
// matters: the engine must exist before the input and pause services are put into it.
struct PauseFixture : ::testing::Test {
    Engine engine;
    Input& input = engine.SetService(std::make_unique<Input>());
    PauseService& pause = InstallPause(engine);
    // One frame with a key or pad button pressed during it.
    void Tap(const char* key) {
        input.BeginFrame();
        // Empty for a name that is no pad button, in which case the name is used as a keyboard
        // key.
        if (auto button = Input::PadButtonFromName(key)) {
            input.SetPadConnected(true);
            input.SetPadButton(*button, true);
        } else {
            input.SetKey(key, true);
        }
        // Polled before the engine's frame, so a press takes effect in the frame it belongs to.
        pause.Poll(input);
        engine.Frame(1 / 60.f);
        // The release falls in a new input frame, so tapping the same key again counts as a new
        // press.
        input.BeginFrame();
        if (auto button = Input::PadButtonFromName(key))
            input.SetPadButton(*button, false);
        else
            input.SetKey(key, false);
    }
};

TEST_F(PauseFixture, EscPAndAPadsStartPauseAndResume) {
    for (const char* key : {"escape", "p", "start"}) {
        SCOPED_TRACE(key);
        Tap(key);
        ASSERT_TRUE(pause.Paused());
        // Compared exactly below: a paused clock must not move at all, while unscaled time runs on
        // through the 0.5 s.
        double time = engine.Time();
        engine.Simulate(0.5f);
        EXPECT_EQ(engine.Time(), time) << "the clock stands still";
        EXPECT_GT(engine.GetClock().UnscaledTime(), 0.4);
        Tap(key);
        EXPECT_FALSE(pause.Paused());
        engine.Simulate(0.1f);
        EXPECT_GT(engine.Time(), time);
    }
}

TEST_F(PauseFixture, PlayInputIsGatedButThePointerIsNot) {
    input.SetKey("d", true);
    input.SetKey("space", true);
    input.SetPointer(true, {10, 20});
    // Confirms that the key drives the axis, so the 0 read later can only come from the pause.
    ASSERT_EQ(input.GetAxis("Horizontal"), 1.0f);
    ASSERT_TRUE(pause.Pause());
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(input.ButtonHeld("Jump"));
    EXPECT_FALSE(input.KeyHeld("d"));
    EXPECT_TRUE(input.PointerHeld()) << "the card's buttons still take taps";
    pause.Resume();
    // No key is set again after the pause, so the pause masks the held state and does not clear
    // it.
    EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f) << "a key held through the pause counts again";
}

TEST_F(PauseFixture, APauseStartsOnlyWhenTheGameAllowsButAlwaysEnds) {
    bool allowed = false;
    // Captures the flag by reference, so changing it later changes the answer without setting a
    // new rule.
    pause.SetCanPause([&] { return allowed; });
    Tap("escape");
    EXPECT_FALSE(pause.Paused());
    pause.Poll(input, /*focusLost=*/true);
    EXPECT_FALSE(pause.Paused()) << "no pause on the home screen";
    allowed = true;
    pause.Poll(input, /*focusLost=*/true);
    EXPECT_TRUE(pause.Paused()) << "losing focus pauses";
    pause.Poll(input, /*focusLost=*/true);
    EXPECT_TRUE(pause.Paused()) << "and a second loss does not resume";
    allowed = false;
    Tap("escape");
    EXPECT_FALSE(pause.Paused());
}

TEST_F(PauseFixture, TheGamesTimeScaleOutlivesAPause) {
    std::vector<bool> changes;
    pause.AddListener([&](bool paused) { changes.push_back(paused); });
    // Set before pausing so that resuming has to restore 0; going back to a fixed 1 would set the
    // held game running.
    engine.GetClock().SetTimeScale(0.0f);  // a video holds the game
    pause.Pause();
    pause.Resume();
    EXPECT_EQ(engine.GetClock().TimeScale(), 0.0f);
    // The listener hears each change once, with the new state.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(PauseFixture, MenuTweensPlayOnRealTimeWhilePaused) {
    InstallAnim(engine);
    TweenService& tweens = *engine.GetService<TweenService>();
    Object* menu = engine.CreateObject("Menu");
    Object* world = engine.CreateObject("World");
    engine.Frame(1 / 60.f);
    pause.Pause();
    // Both tweens last 0.2 s and the run is 0.5 s, so the unscaled one reaches 2 while the other,
    // on stopped game time, stays at 1.
    tweens.Scale(menu, 2.0f, 0.2f).SetUnscaled();
    tweens.Scale(world, 2.0f, 0.2f);
    engine.Simulate(0.5f);
    EXPECT_FLOAT_EQ(menu->LocalScale().x, 2.0f);
    EXPECT_FLOAT_EQ(world->LocalScale().x, 1.0f);
}

}  // namespace
}  // namespace hs
