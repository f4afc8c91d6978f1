// Animator controllers and the Animator component: trigger-versus-bool rules, cross-fades, speed,
// events, component fields, enabling, Play and the messages for bad controller files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/anim_setup.h"
#include "engine/anim/animator.h"
#include "engine/content/assets.h"
#include "engine/content/content_setup.h"
#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "support/temp_dir.h"

namespace hs {
namespace {

namespace fs = std::filesystem;
// One step of 1/60 s, about 0.0167. The tolerances of 0.02 on one-second clips below leave room
// for roughly one such step of drift.
constexpr float kFrame = 1.0f / 60.0f;

// Takes what the animator's events call.
class Receiver : public Component {
    HS_COMPONENT(Receiver)
public:
    // One entry per handler call, in firing order with the argument appended, so a single
    // comparison checks count, order and values.
    std::vector<std::string> calls;
    void Handlers(HandlerTable& t) override {
        // The int signature is what lets the table convert an event's argument: the string "7"
        // arrives as 7, while "lots" cannot be converted and the handler is not called.
        t.Add("SetXCoin", std::function<void(int)>(
                              [this](int x) { calls.push_back("SetXCoin " + std::to_string(x)); }));
        t.Add("Tick", std::function<void()>([this] { calls.push_back("Tick"); }));
    }
};

// A component with fields a clip can drive.
class Lamp : public Component {
    HS_COMPONENT(Lamp)
public:
    // A record with its own Fields, visited as a member of Lamp, so that a dotted track name such
    // as Lamp.glow.radius has a nested value to reach.
    struct Glow {
        float radius = 0.0f;
        void Fields(FieldVisitor& v) { v("radius", radius); }
    };
    float intensity = 0.0f;
    glm::vec4 color{0.0f};
    int level = 0;
    bool on = false;
    Glow glow;
    // The names given here are what a track writes after "Lamp."; a track with another name finds
    // no field and is logged.
    void Fields(FieldVisitor& v) override {
        v("intensity", intensity);
        v("color", color);
        v("level", level);
        v("on", on);
        v("glow", glow);
    }
};

// A temporary content folder with the real sample door copied in; logs are captured.
struct AnimatorFixture : ::testing::Test {
    test::TempDir dir;  // unique per run, so parallel runs never share or delete each other's files
    fs::path root = dir / "content";
    std::vector<std::string> logs;
    // The sink that was active before the test. The capturing one refers to this fixture, so it
    // must be replaced before the fixture goes away.
    LogSink previous;
    std::unique_ptr<Engine> engine;

    void SetUp() override {
        fs::create_directories(root / "animations");
        fs::copy_file(fs::path(HOPSCAPE_SOURCE_DIR) / "content/animations/sample_door.json",
                      root / "animations/sample_door.json");
        // Installed before the engine exists, so messages from the engine's setup are captured as
        // well.
        previous = SetLogSink([this](LogLevel, std::string_view line) { logs.emplace_back(line); });
        engine = std::make_unique<Engine>();
        InstallContent(*engine, root);
        InstallAnim(*engine);
    }
    void TearDown() override {
        // The engine goes first, while the capturing sink and the logs it fills are still alive
        // for anything written during shutdown.
        engine.reset();
        SetLogSink(previous);
    }
    // Creates the parent folders and replaces a file already there. The stream is a temporary that
    // closes at the end of its statement, so the text is on disk before a test loads it.
    void WriteFile(const std::string& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << text;
    }
    // Finds a controller by its file name without folder or extension. A load error fails the test
    // but does not stop it; the caller then gets a null controller.
    AssetRef<AnimatorController> Controller(const std::string& name) {
        auto found = engine->GetService<Assets>()->Find<AnimatorController>(name);
        EXPECT_TRUE(found.ok()) << found.error();
        return found ? found.value() : nullptr;
    }
    // An object with an Animator and a Receiver, plus children for track paths.
    Animator* Make(const std::string& controller, std::vector<std::string> children = {}) {
        Object* o = engine->CreateObject("Rig");
        for (auto& c : children) engine->CreateObject(c, o);
        // Overwritten by the next Make. A test with several rigs must copy the pointer while it
        // still belongs to the rig it wants.
        receiver = o->AddComponent<Receiver>();
        auto* a = o->AddComponent<Animator>();
        // Assigned after the component was added to a live object, so the animator has to take up
        // a controller it did not have at creation.
        a->controller = Controller(controller);
        return a;
    }
    Receiver* receiver = nullptr;
    // Counts lines, not occurrences within a line. Comparing with 1 therefore proves both that a
    // message came and that it was not repeated in later frames.
    int LogsContaining(const std::string& text) const {
        return int(std::count_if(logs.begin(), logs.end(),
                                 [&](auto& l) { return l.find(text) != std::string::npos; }));
    }
};

// Idle is listed first and is the state a new rig starts in. Run has no way out on Jump, which is
// what leaves a trigger pending there. Jump lasts 0.5 s and leaves by time alone, through a 0.25 s
// fade; the other transitions have no duration and show their target after one frame.
constexpr const char* kLocomotion = R"({
  "parameters": { "Run": "bool", "Jump": "trigger" },
  "states": [ { "name": "Idle" }, { "name": "Run", "clip": "run", "loop": true },
              { "name": "Jump", "clip": "jump" } ],
  "transitions": [
    { "from": "Idle", "to": "Run", "conditions": ["Run"] },
    { "from": "Run", "to": "Idle", "conditions": ["!Run"] },
    { "from": "Idle", "to": "Jump", "conditions": ["Jump"] },
    { "from": "Jump", "to": "Idle", "exitTime": 1, "duration": 0.25 }
  ],
  "clips": { "run": { "duration": 1 }, "jump": { "duration": 0.5 } }
})";

// Runs a table of frames, with a fresh rig per row so that no parameter or pending trigger leaks
// into the next. The calls of a frame are made first, then one engine frame runs, then state and
// parameters are compared.
TEST_F(AnimatorFixture, TriggerVersusBoolRows) {
    WriteFile("animations/locomotion.json", kLocomotion);
    struct Frame {
        std::function<void(Animator&)> calls;
        const char* state;
        bool run;
        // Whether the trigger is still pending after the frame. A transition that uses it clears
        // it; otherwise it stays set.
        bool jumpSet;
    };
    struct Row {
        int row;
        std::vector<Frame> frames;  // the last frame is the row; earlier ones set it up
    };
    auto setRun = [](bool v) { return [v](Animator& a) { a.SetBool("Run", v); }; };
    auto jump = [](Animator& a) { a.SetTrigger("Jump"); };
    auto none = [](Animator&) {};
    // Row 3 shows that a bool set and cleared between frames leaves no trace. In rows 5 to 7 the
    // trigger waits in Run, survives the step to Idle because one frame takes one transition, and
    // is used in the frame after. Row 9 shows that two sets count as one: the second frame is
    // still in Jump with nothing pending. In row 10 speed 0 stops time but not the checking of
    // conditions.
    const Row rows[] = {
        {1, {{setRun(true), "Run", true, false}}},
        {2, {{setRun(true), "Run", true, false}, {none, "Run", true, false}}},
        {3,
         {{[](Animator& a) { a.SetBool("Run", true), a.SetBool("Run", false); }, "Idle", false,
           false}}},
        {4, {{jump, "Jump", false, false}}},
        {5, {{setRun(true), "Run", true, false}, {jump, "Run", true, true}}},
        {6,
         {{setRun(true), "Run", true, false},
          {jump, "Run", true, true},
          {setRun(false), "Idle", false, true}}},
        {7,
         {{setRun(true), "Run", true, false},
          {jump, "Run", true, true},
          {setRun(false), "Idle", false, true},
          {none, "Jump", false, false}}},
        {8,
         {{[](Animator& a) { a.SetTrigger("Jump"), a.ResetTrigger("Jump"); }, "Idle", false,
           false}}},
        {9,
         {{[](Animator& a) { a.SetTrigger("Jump"), a.SetTrigger("Jump"); }, "Jump", false, false},
          {none, "Jump", false, false}}},
        {10, {{[](Animator& a) { a.speed = 0.0f, a.SetBool("Run", true); }, "Run", true, false}}},
    };
    for (const Row& row : rows) {
        Animator* a = Make("locomotion");
        engine->Frame(kFrame);  // settle in the default state
        for (size_t i = 0; i < row.frames.size(); ++i) {
            const Frame& f = row.frames[i];
            f.calls(*a);
            engine->Frame(kFrame);
            std::string at = "row " + std::to_string(row.row) + " frame " + std::to_string(i);
            EXPECT_EQ(a->CurrentStateName(), f.state) << at;
            EXPECT_EQ(a->GetBool("Run"), f.run) << at;
            EXPECT_EQ(a->GetBool("Jump"), f.jumpSet) << at;
        }
        // An exact zero is right here: the state changed at speed 0, so no time may have been
        // added since it was entered.
        if (row.row == 10) {
            EXPECT_EQ(a->NormalizedTime(), 0.0f) << "frozen time";
        }
        engine->Destroy(&a->GetObject());
        // A frame of zero length lets the engine work off the destroy without moving time before
        // the next rig is made.
        engine->Frame(0.0f);
    }

    // Row 11: a trigger set during a fade that cannot be interrupted waits for the fade.
    Animator* a = Make("locomotion");
    // The second argument counts in clip lengths, so 1.0 is the end of the 0.5 s clip. That meets
    // the exit time of 1 at once, without playing the jump through.
    a->Play("Jump", 1.0f);
    engine->Frame(kFrame);  // exit time reached: the fade to Idle starts
    EXPECT_TRUE(a->IsInTransition());
    a->SetTrigger("Jump");
    engine->Frame(kFrame);
    EXPECT_TRUE(a->GetBool("Jump")) << "waits while the fade runs";
    // The fade lasts 0.25 s and has already had a frame, so this takes it past its end. The
    // trigger is then picked up by the separate frame below.
    engine->Simulate(0.25f);
    EXPECT_FALSE(a->IsInTransition());
    engine->Frame(kFrame);
    EXPECT_EQ(a->CurrentStateName(), "Jump");
    EXPECT_FALSE(a->GetBool("Jump"));
}

// The left leaf moves from x = -0.5 to -1.5 in one second, so while opening x is -0.5 minus the
// time: -1.0 after 0.5 s. The right leaf exists so that the sample's tracks find their targets.
TEST_F(AnimatorFixture, SampleDoorOpensAndFadesShut) {
    Animator* door = Make("sample_door", {"Left", "Right"});
    Object* left = door->GetObject().Find("Left");
    engine->Frame(kFrame);
    EXPECT_EQ(door->CurrentStateName(), "Closed");
    EXPECT_FLOAT_EQ(left->LocalPosition().x, -0.5f);
    door->SetBool("OpenDoor", true);
    engine->Simulate(0.5f);
    EXPECT_NEAR(left->LocalPosition().x, -1.0f, 0.02f) << "half-way along the open clip";
    EXPECT_NEAR(door->NormalizedTime(), 0.5f, 0.02f);
    // Brings the total to 1.5 s, half a second past the clip's end. Time beyond the end must not
    // move the leaf, so the next check can be exact.
    engine->Simulate(1.0f);
    EXPECT_FLOAT_EQ(left->LocalPosition().x, -1.5f) << "a non-looping clip holds its end";
    door->SetBool("OpenDoor", false);
    engine->Frame(kFrame);
    EXPECT_TRUE(door->IsInTransition());
    engine->Simulate(0.25f);
    // Half-way between the open -1.5 and the closed -0.5 is -1.0. The fade takes about half a
    // second, so one frame moves the leaf by about 0.033, which is why the tolerance is wider than
    // the one used for opening.
    EXPECT_NEAR(left->LocalPosition().x, -1.0f, 0.04f) << "half-way through the fade";
    // Together with the frame and the 0.25 s before it, this passes the end of the fade. The pose
    // then comes from the closed state alone and can be compared exactly.
    engine->Simulate(0.3f);
    EXPECT_FALSE(door->IsInTransition());
    EXPECT_EQ(door->CurrentStateName(), "Closed");
    EXPECT_FLOAT_EQ(left->LocalPosition().x, -0.5f);
}

// Sweep is the first state and loops every 0.25 s; Once has no transition into it and is reached
// through Play. Its three events cover a convertible argument, an unusable one and a handler that
// does not exist.
TEST_F(AnimatorFixture, EventsFireOncePerPassWithArgumentsAndFreezeAtSpeedZero) {
    WriteFile("animations/arrow.json", R"({
      "states": [ { "name": "Sweep", "clip": "sweep", "loop": true },
                  { "name": "Once", "clip": "once" } ],
      "clips": {
        "sweep": { "duration": 0.25, "events": [
          { "time": 0, "handler": "Tick" },
          { "time": 0.1, "handler": "SetXCoin", "argument": 3 } ] },
        "once": { "duration": 1, "events": [
          { "time": 0.5, "handler": "SetXCoin", "argument": "7" },
          { "time": 0.6, "handler": "SetXCoin", "argument": "lots" },
          { "time": 0.7, "handler": "Missing" } ] }
      }
    })");
    // The same span in small and in capped frame steps fires the same events.
    for (float step : {kFrame, 0.3f}) {
        Animator* a = Make("arrow");
        // Rounded, because 0.9 / step may land just below a whole number and truncation would lose
        // a frame. The counts are 54 small steps or 3 large ones, and a large step of 0.3 s spans
        // more than a whole loop.
        for (int i = 0, n = int(std::lround(0.9f / step)); i < n; ++i) engine->Frame(step);
        std::vector<std::string> expected;
        // In 0.9 s the loop starts at 0, 0.25, 0.5 and 0.75, and its second event falls at 0.1,
        // 0.35, 0.6 and 0.85. That makes four alternating pairs, whatever the step size.
        for (int pass = 0; pass < 4; ++pass)
            expected.insert(expected.end(), {"Tick", "SetXCoin 3"});
        EXPECT_EQ(receiver->calls, expected) << "step " << step;
        receiver->calls.clear();
        a->speed = 0.0f;
        engine->Simulate(1.0f);
        EXPECT_TRUE(receiver->calls.empty()) << "speed 0 freezes events";
        // Normalized time keeps counting across loops: 0.9 / 0.25 is 3.6, not 0.6. Being unchanged
        // after another second also shows that speed 0 stopped it.
        EXPECT_NEAR(a->NormalizedTime(), 0.9f / 0.25f, 1e-3f);
        engine->Destroy(&a->GetObject());
        engine->Frame(0.0f);
    }

    Animator* a = Make("arrow");
    a->Play("Once");
    engine->Simulate(0.45f);
    EXPECT_TRUE(receiver->calls.empty());
    // Goes from 0.45 to 0.55 s, past the event at 0.5 but short of the one at 0.6.
    engine->Simulate(0.1f);
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"SetXCoin 7"})
        << "fires in the frame that passes 0.5";
    // Runs well past the one-second end. The clip does not loop, so the event at 0.5 cannot come
    // round again, while those at 0.6 and 0.7 are reached and leave one log line apiece.
    engine->Simulate(2.0f);
    EXPECT_EQ(receiver->calls, std::vector<std::string>{"SetXCoin 7"})
        << "once; a bad argument is not passed";
    EXPECT_EQ(LogsContaining("SetXCoin('lots')"), 1);
    EXPECT_EQ(LogsContaining("handler 'Missing'"), 1);
}

// One clip writes to a component's fields, a transform and an object's activity. Its tracks to
// Gone, Lamp.nothing and Lamp.intens have no target; they must be logged without stopping the
// others.
TEST_F(AnimatorFixture, TracksDriveTransformsActivityAndComponentFields) {
    WriteFile("animations/lamp.json", R"({
      "states": [ { "name": "Glow", "clip": "glow" } ],
      "clips": { "glow": { "duration": 1, "tracks": [
        { "path": "Bulb", "property": "Lamp.intensity", "keys": [[0, 0], [1, 2]] },
        { "path": "Bulb", "property": "Lamp.color", "keys": [[0, "#00000000"], [1, "#ff000080"]] },
        { "path": "Bulb", "property": "Lamp.level", "keys": [[0, 0], [1, 10]] },
        { "path": "Bulb", "property": "Lamp.on", "keys": [[0, false], [0.5, true]] },
        { "path": "Bulb", "property": "Lamp.glow.radius", "keys": [[0, 1], [1, 3]] },
        { "path": "Bulb/Shade", "property": "active", "keys": [[0, true], [0.75, false]] },
        { "path": "Bulb", "property": "localRotation", "keys": [[0, [0, 0, 0]], [1, [0, 360, 0]]] },
        { "path": "Bulb", "property": "localScale", "keys": [[0, 1], [1, 3]] },
        { "path": "Gone", "property": "localPosition", "keys": [[0, [1, 2, 3]]] },
        { "path": "Bulb", "property": "Lamp.nothing", "keys": [[0, 1]] },
        { "path": "Bulb", "property": "Lamp.intens", "keys": [[0, 1]] }
      ] } }
    })");
    Animator* a = Make("lamp", {"Bulb"});
    Object* bulb = a->GetObject().Find("Bulb");
    // Created here because it sits below Bulb, not below the rig as Make's children do. It and the
    // lamp are added before the first frame, so the tracks can find them when the clip is first
    // applied.
    Object* shade = engine->CreateObject("Shade", bulb);
    Lamp* lamp = bulb->AddComponent<Lamp>();
    a->Play("Glow", 0.0f);
    // At 0.6 of a one-second clip a linear track stands at start + 0.6 * (end - start): intensity
    // 0 to 2 gives 1.2, radius and scale 1 to 3 give 2.2, and the turn 0 to 360 gives 216 degrees.
    engine->Simulate(0.6f);
    EXPECT_NEAR(lamp->intensity, 1.2f, 0.02f);
    EXPECT_NEAR(lamp->color.r, 0.6f, 0.02f);
    // The last key's alpha is hex 80, which is 128 of 255, or about 0.5; 0.6 of that is about 0.3.
    EXPECT_NEAR(lamp->color.a, 0.6f * 128.0f / 255.0f, 0.02f);
    // The track gives 10 * 0.6 = 6. The comparison is exact, so a sample a shade under 6 has to be
    // rounded, not cut to 5.
    EXPECT_EQ(lamp->level, 6);
    EXPECT_TRUE(lamp->on) << "bools hold from their key";
    EXPECT_NEAR(lamp->glow.radius, 2.2f, 0.04f) << "nested record fields by dotted name";
    EXPECT_NEAR(bulb->LocalEulerAngles().y, 216.0f, 0.5f)
        << "Euler keys turn the long way: 0 -> 360";
    EXPECT_NEAR(bulb->LocalScale().x, 2.2f, 0.04f);
    EXPECT_TRUE(shade->ActiveSelf());
    // Brings the time to 0.8 s, past the key at 0.75 that switches the shade off; at 0.6 s the
    // first key still held it on.
    engine->Simulate(0.2f);
    EXPECT_FALSE(shade->ActiveSelf());
    EXPECT_EQ(LogsContaining("no object 'Gone'"), 1) << "missing targets log once";
    EXPECT_EQ(LogsContaining("has no field 'nothing'"), 1);
    EXPECT_EQ(LogsContaining("has no field 'intens'"), 1) << "the start of a name is not it";
}

// Animators of one clip in step share its sample (a map's coins); one out of step, or one
// whose target is missing, in between them in the walk must neither see nor spoil it.
TEST_F(AnimatorFixture, AnimatorsOfOneClipInStepShareASampleAndOthersKeepTheirOwn) {
    // A full turn in 2 s is 180 degrees a second, or 3 degrees per frame of 1/60 s.
    WriteFile("animations/spin.json", R"({
      "states": [ { "name": "Spin", "clip": "spin", "loop": true } ],
      "clips": { "spin": { "duration": 2, "tracks": [
        { "path": "Model", "property": "localRotation", "keys": [[0, [0, 0, 0]], [2, [0, 360, 0]]] }
      ] } }
    })");
    Animator* first = Make("spin", {"Model"});
    Animator* behind = Make("spin", {"Model"});
    Animator* blind = Make("spin");  // no Model below it
    Animator* second = Make("spin", {"Model"});
    // A quarter of the 2 s clip is 0.5 s, which puts this rig 90 degrees ahead for the whole run.
    // If it took the shared sample it would show the same yaw as the first.
    behind->Play("Spin", 0.25f);
    auto yaw = [](Animator* a) { return a->GetObject().Find("Model")->LocalEulerAngles().y; };
    for (int frame = 1; frame <= 30; ++frame) {
        engine->Frame(1.0f / 60.0f);
        // Exact equality is meant, since two animators in step use one and the same sample. The
        // assertion ends the test at the first frame that differs.
        ASSERT_EQ(first->GetObject().Find("Model")->LocalRotation(),
                  second->GetObject().Find("Model")->LocalRotation())
            << "frame " << frame;
        EXPECT_NEAR(yaw(first), 3.0f * float(frame), 0.01f) << "frame " << frame;
        EXPECT_NEAR(yaw(behind), 90.0f + 3.0f * float(frame), 0.01f) << "frame " << frame;
    }
    EXPECT_EQ(LogsContaining("no object 'Model'"), 1);
    (void)blind;
}

// A track's value at a time: clamped to its ends, between the keys around the time (the later
// of two keys at one time), linear or held.
TEST(AnimationTrackTest, SamplesBetweenTheKeysAroundTheTime) {
    AnimationTrack track;
    // Two keys at time 1 make a jump from 10 to 20, and the keys at 3 and 4 hold 40 level. All
    // four components get the same number, of which the checks read x.
    for (auto [time, x] : {std::pair{0.0f, 0.0f},
                           {1.0f, 10.0f},
                           {1.0f, 20.0f},
                           {3.0f, 40.0f},
                           {4.0f, 40.0f},
                           {6.0f, 0.0f}})
        track.keys.push_back({time, glm::vec4(x)});
    struct Case {
        float time, linear, held;
    };
    // At 2 the linear value is half-way from 20 to 40, so 30, and the held one stays at 20. At 5,
    // half-way from 40 to 0, linear gives 20 and held 40. At 1 the later key wins in both modes,
    // and -1 and 7 clamp to the end keys.
    for (Case c : {Case{-1, 0, 0},
                   {0.5f, 5, 0},
                   {1, 20, 20},
                   {2, 30, 20},
                   {3, 40, 40},
                   {3.5f, 40, 40},
                   {5, 20, 40},
                   {6, 0, 0},
                   {7, 0, 0}}) {
        track.step = false;
        EXPECT_FLOAT_EQ(track.Sample(c.time).x, c.linear) << "linear at " << c.time;
        track.step = true;
        EXPECT_EQ(track.Sample(c.time).x, c.held) << "held at " << c.time;
    }
}

// A looping clip plays its state time modulo the clip length, however Play jumps about
// (ahead by many loops, back, onto a loop's end) and as frames cross a loop's end.
TEST_F(AnimatorFixture, LoopingClipTimeIsTheStateTimeModuloItsLength) {
    // The track moves x from 0 to 2 in 2 s, so x is the clip time itself and the position can be
    // compared directly with the expected time.
    WriteFile("animations/slide.json", R"({
      "states": [ { "name": "Slide", "clip": "slide", "loop": true } ],
      "clips": { "slide": { "duration": 2, "tracks": [
        { "property": "localPosition", "keys": [[0, [0, 0, 0]], [2, [2, 0, 0]]] } ] } }
    })");
    Animator* a = Make("slide");
    // The starts are in loops of 2 s: 7.75 is 15.5 s, which leaves 1.5 within the loop, and 2.0
    // lands exactly on a loop's end. From 0.995 the time is 1.99 s and the first frame crosses the
    // end. The last value jumps back from far ahead.
    for (float start : {0.25f, 7.75f, 3.5f, 1000.125f, 0.995f, 2.0f, 12345.99f, 0.5f}) {
        a->Play("Slide", start);
        // Summed in double, as the exact comparison needs. Near 24692 s, where the start of
        // 12345.99 leads, neighbouring floats are about 0.002 apart, so a float sum would drift
        // visibly.
        double time = double(start) * 2.0;
        for (int frame = 1; frame <= 3; ++frame) {
            engine->Frame(kFrame);
            time += double(kFrame);
            EXPECT_EQ(a->GetObject().LocalPosition().x, float(std::fmod(time, 2.0)))
                << "from " << start << ", frame " << frame;
        }
    }
}

// Past the focus (the main camera's far plane) an animator whose course is a matter of time
// rests; once the focus comes near, or its parameters are set, it stands exactly where a twin
// that never rested stands. Event clips and transitions that could fire keep it running.
TEST_F(AnimatorFixture, AnimatorsBeyondTheFocusRestAndWakeWhereTheyWouldHaveBeen) {
    // The turn runs at 90 degrees a second, so a missed stretch of time shows as a clearly
    // different angle.
    WriteFile("animations/spin.json", R"({
      "parameters": { "Stop": "bool" },
      "states": [ { "name": "Spin", "clip": "spin", "loop": true }, { "name": "Still" } ],
      "transitions": [ { "from": "Spin", "to": "Still", "conditions": ["Stop"] } ],
      "clips": { "spin": { "duration": 4, "tracks": [
        { "property": "localRotation", "keys": [[0, [0, 0, 0]], [4, [0, 360, 0]]] } ] } }
    })");
    // The event at 0.5 is what must keep this animator running when it is far away, since resting
    // would lose its calls.
    WriteFile("animations/ticking.json", R"({
      "states": [ { "name": "Tick", "clip": "tick", "loop": true } ],
      "clips": { "tick": { "duration": 1, "events": [ { "time": 0.5, "handler": "Tick" } ] } }
    })");
    auto* system = engine->GetService<AnimatorSystem>();
    Animator* far = Make("spin");
    far->GetObject().SetPosition({0, 0, 600});
    Animator* twin = Make("spin");  // at the focus: never rests
    Animator* ticking = Make("ticking");
    ticking->GetObject().SetPosition({0, 0, -900});
    Receiver* ticks = receiver;
    auto angle = [](Animator* a) { return a->GetObject().LocalRotation(); };
    auto same = [&](const char* when) {
        // A quaternion and its negative are the same rotation, so the absolute dot product is
        // compared with 1 instead of the components with each other.
        EXPECT_GT(std::abs(glm::dot(angle(far), angle(twin))), 1.0f - 1e-6f) << when;
    };

    engine->Simulate(1.0f);
    EXPECT_EQ(system->RestingCount(), 0u) << "no focus: everything plays";
    same("no focus");

    // The far spin stands at 600 and the ticking rig at 900, both beyond the 500 range. The twin
    // at the centre stays inside it.
    engine->SetFocus({0, 0, 0}, 500.0f);
    engine->Simulate(1.0f);
    EXPECT_EQ(system->RestingCount(), 1u) << "the far spin rests; the far ticking one does not";
    EXPECT_EQ(system->Count(), 3u);
    glm::quat rested = angle(far);
    // Had it kept turning, it would have moved 108 degrees in these 1.2 s, so the equality below
    // cannot pass by a small angle.
    engine->Simulate(1.2f);
    EXPECT_EQ(angle(far), rested) << "a resting animator writes nothing";
    // The run is 1 + 1 + 1.2 = 3.2 s long by now, and the event falls at 0.5, 1.5 and 2.5.
    EXPECT_EQ(ticks->calls.size(), 3u) << "events keep firing far away";

    // Puts the far rig at 600 within range, 400 from the new centre. On waking it must make up the
    // time it rested, which the comparison with the twin checks.
    engine->SetFocus({0, 0, 200}, 500.0f);
    engine->Simulate(0.3f);
    EXPECT_EQ(system->RestingCount(), 0u);
    same("woken by the focus coming near");

    engine->SetFocus({0, 0, 0}, 500.0f);
    engine->Simulate(1.0f);
    ASSERT_EQ(system->RestingCount(), 1u);
    // Lets it rest a while longer, so that the parameter write below has lost time to make up.
    engine->Simulate(0.7f);
    twin->SetBool("Stop", true);
    far->SetBool("Stop", true);  // wakes it before the write, brought up to this moment
    EXPECT_EQ(system->RestingCount(), 0u);
    same("woken by a parameter");
    // Still has no clip, so both keep the angle at which they left Spin. Equal angles here mean
    // they stopped in the same frame.
    engine->Simulate(0.5f);
    EXPECT_TRUE(far->IsInState("Still") && twin->IsInState("Still"));
    same("stopped in the same frame");

    // A state it cannot leave rests too; NormalizedTime reads the time it would have.
    far->Play("Spin", 0.0f);
    twin->Play("Spin", 0.0f);
    // Stop is still true from above and would end Spin in the next frame. Clearing it after Play
    // is soon enough, as no frame runs in between.
    far->SetBool("Stop", false);
    twin->SetBool("Stop", false);
    engine->Simulate(2.0f);
    EXPECT_EQ(system->RestingCount(), 1u);
    // Reading the time also brings the resting pose up to date. The rotation check after it
    // depends on this order, as reading the rotation alone returns the pose from before the rest.
    EXPECT_NEAR(far->NormalizedTime(), twin->NormalizedTime(), 1e-5f);
    same("read while resting");
}

TEST_F(AnimatorFixture, DisabledAnimatorNeitherAdvancesNorWritesAndPlayJumps) {
    Animator* door = Make("sample_door", {"Left", "Right"});
    Object* left = door->GetObject().Find("Left");
    door->SetBool("OpenDoor", true);
    engine->Simulate(0.25f);
    float t = door->NormalizedTime();
    door->SetEnabled(false);
    // A position the door's clips do not reach, so a single write while disabled would show.
    left->SetLocalPosition({5, 0, 0});
    engine->Simulate(1.0f);
    EXPECT_EQ(left->LocalPosition().x, 5.0f) << "no writes while disabled";
    EXPECT_EQ(door->NormalizedTime(), t);
    door->SetBool("OpenDoor", false);  // parameters still take values
    door->SetEnabled(true);
    engine->Frame(kFrame);
    EXPECT_TRUE(door->IsInTransition()) << "kept its state and reacts to the new value";

    // Set before Play, or the transition back to Closed would start again in the next frame.
    door->SetBool("OpenDoor", true);
    door->Play("Open", 0.75f);
    // A frame of zero length applies the pose without moving time: 0.75 of the way from -0.5 to
    // -1.5 is exactly -1.25.
    engine->Frame(0.0f);
    EXPECT_FALSE(door->IsInTransition()) << "Play ends a fade";
    EXPECT_FLOAT_EQ(left->LocalPosition().x, -1.25f);
    door->GetObject().SetActive(false);
    // Position 0 of the clip would put the leaf back at -0.5, so the unchanged -1.25 shows that
    // nothing was applied.
    door->Play("Open", 0.0f);
    engine->Simulate(0.5f);
    EXPECT_FLOAT_EQ(left->LocalPosition().x, -1.25f)
        << "an inactive object's animator does not run";

    // The wrong calls are made twice on purpose: a name the controller does not know may be logged
    // once, not once per call.
    door->Play("Ajar");
    door->Play("Ajar");
    door->SetBool("OpenDor", true);
    door->SetBool("OpenDor", true);
    door->SetTrigger("OpenDoor");
    EXPECT_FALSE(door->GetBool("OpenDor"));
    EXPECT_EQ(LogsContaining("no state 'Ajar'"), 1);
    EXPECT_EQ(LogsContaining("no parameter 'OpenDor'"), 1);
    EXPECT_EQ(LogsContaining("'OpenDoor' is a bool, not a trigger"), 1);
}

// After frames where nothing could fire, every kind of parameter write, and a state played,
// is seen by the next frame's transitions.
TEST_F(AnimatorFixture, TransitionsSeeEachWriteAfterQuietFrames) {
    // Shut has one way out per parameter type, so a state reached shows which write was noticed.
    WriteFile("animations/gate.json", R"({
      "parameters": { "Open": "bool", "Kick": "trigger", "Level": "int", "Speed": "float" },
      "states": [ { "name": "Shut" }, { "name": "Open" }, { "name": "Kicked" }, { "name": "High" },
                  { "name": "Fast" } ],
      "transitions": [
        { "from": "Shut", "to": "Open", "conditions": ["Open"] },
        { "from": "Shut", "to": "Kicked", "conditions": ["Kick"] },
        { "from": "Shut", "to": "High", "conditions": ["Level > 1"] },
        { "from": "Shut", "to": "Fast", "conditions": ["Speed > 0.5"] },
        { "from": "Open", "to": "Shut", "conditions": ["!Open"] }
      ]
    })");
    struct Case {
        const char* state;
        std::function<void(Animator&)> write;
    };
    // In the last case no parameter is written. Play enters Open while the Open bool is false, so
    // its way back to Shut applies at once; still being in Open after the frame would mean the
    // change of state went unnoticed.
    for (const Case& c : {Case{"Open", [](Animator& a) { a.SetBool("Open", true); }},
                          Case{"Kicked", [](Animator& a) { a.SetTrigger("Kick"); }},
                          Case{"High", [](Animator& a) { a.SetInteger("Level", 2); }},
                          Case{"Fast", [](Animator& a) { a.SetFloat("Speed", 0.75f); }},
                          Case{"Shut", [](Animator& a) { a.Play("Open"); }}}) {
        Animator* a = Make("gate");
        // Several frames pass with no condition met, which gives the system the chance to stop
        // checking this animator before the write comes.
        engine->Simulate(0.1f);
        ASSERT_TRUE(a->IsInState("Shut"));
        c.write(*a);
        engine->Frame(kFrame);
        EXPECT_EQ(a->CurrentStateName(), c.state);
    }
}

TEST_F(AnimatorFixture, NumberConditionsAnyStateAndTemplates) {
    WriteFile("animations/levels.json", R"({
      "parameters": { "Level": "int", "Speed": { "type": "float", "default": 0.25 },
                      "Win": "trigger",
                      "Hold": { "type": "bool", "default": true } },
      "states": [ { "name": "Low" }, { "name": "High" }, { "name": "Fast" }, { "name": "Won" } ],
      "transitions": [
        { "from": "Won", "to": "Low", "conditions": ["Level == 3"] },
        { "from": "Any", "to": "Won", "conditions": ["Win"] },
        { "from": "Any", "to": "Fast", "conditions": ["Speed > 0.5", "Hold"], "toSelf": false },
        { "from": "Low", "to": "High", "conditions": ["Level == 2"] },
        { "from": "High", "to": "Low", "conditions": ["Level != 2"] }
      ]
    })");
    WriteFile("templates/rig.json", R"({ "name": "Rig", "components": [
      { "type": "Animator", "controller": "levels", "speed": 2 } ] })");
    auto tmpl = engine->GetService<Assets>()->Find<Template>("rig");
    ASSERT_TRUE(tmpl.ok()) << tmpl.error();
    Object* rig = Instantiate(*engine, *tmpl.value());
    auto* a = rig->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->speed, 2.0f);
    EXPECT_EQ(a->GetFloat("Speed"), 0.25f) << "defaults from the file";
    EXPECT_TRUE(a->GetBool("Hold"));
    // Matches Low's condition of Level == 2. The later change to 3 meets High's Level != 2 and
    // leads back, while Low itself then has no condition met.
    a->SetInteger("Level", 2);
    engine->Frame(kFrame);
    EXPECT_EQ(a->CurrentStateName(), "High");
    a->SetInteger("Level", 3);
    engine->Frame(kFrame);
    EXPECT_EQ(a->CurrentStateName(), "Low");
    a->SetFloat("Speed", 0.75f);
    // At speed 2 this is one second of state time. A transition that restarted its own state in
    // each frame would hold the normalized time near 0.
    engine->Simulate(0.5f);
    EXPECT_EQ(a->CurrentStateName(), "Fast");
    EXPECT_GT(a->NormalizedTime(), 0.9f)
        << "toSelf false: an Any transition does not restart its state";
    // Without this the Any transition to Fast would still have its conditions met and compete with
    // the one to Won.
    a->SetBool("Hold", false);
    a->SetTrigger("Win");
    engine->Frame(kFrame);
    EXPECT_EQ(a->CurrentStateName(), "Won");
    // Level is still 3, so Won's own way to Low, the first in the file, is open as well. Staying
    // in Won shows that the Any transition was tried first.
    a->SetTrigger("Win");
    engine->Frame(kFrame);
    EXPECT_EQ(a->CurrentStateName(), "Won")
        << "Any transitions are tried before the state's own, wherever the file lists them";
    EXPECT_FALSE(a->GetBool("Win"))
        << "toSelf defaults to true: the trigger is used up by a restart";
    // One frame at speed 2 adds about 0.033, so a small value shows that the state was entered
    // anew.
    EXPECT_LT(a->NormalizedTime(), 0.1f);
}

TEST_F(AnimatorFixture, BadControllerFilesNameFilePathAndExpectation) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The expected text is a part of the message: the file, the path of the faulty value within
    // it, or what was wanted there. The case naming state B also has a wrong condition, but only
    // the message about the state is looked for.
    const Case cases[] = {
        {"{ nope", "content/animations/bad.json: not valid JSON"},
        {"{}", "content/animations/bad.json: /states: required field is missing"},
        {R"({"states": [{"name": "A", "clip": "opne"}], "clips": {"open": {}}})",
         "content/animations/bad.json: /states/0/clip: no clip named 'opne' in /clips"},
        {R"({"states": [{"name": "A", "laop": true}]})",
         "content/animations/bad.json: /states/0/laop: unknown field"},
        {R"({"states": [{"name": "A"}],
            "transitions": [{"from": "A", "to": "A", "conditions": ["Opn"]}]})",
         "/transitions/0/conditions/0: no parameter named 'Opn' in /parameters"},
        {R"({"parameters": {"Run": "bool"}, "states": [{"name": "A"}],
            "transitions": [{"from": "A", "to": "B", "conditions": ["Run > 1"]}]})",
         "/transitions/0/to: no state named 'B'"},
        {R"({"parameters": {"Run": "bool"}, "states": [{"name": "A"}],
            "transitions": [{"from": "A", "to": "A", "conditions": ["Run > 1"]}]})",
         "/transitions/0/conditions/0: 'Run' is a bool: write \"Run\" or \"!Run\""},
        {R"({"parameters": {"Run": "boolean"}, "states": [{"name": "A"}]})",
         "/parameters/Run: expected \"bool\", \"trigger\", \"float\" or \"int\", got the string "
         "\"boolean\""},
        {R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"tracks": [
            {"property": "localPosition", "keys": [[0, [0, 0, 0]], [-1, [1, 1, 1]]]}]}}})",
         "/clips/c/tracks/0/keys/1: expected a key [time >= 0, value], got an array"},
        {R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"tracks": [
            {"property": "localPosition", "keys": [[1, [0, 0, 0]], [0.5, [1, 1, 1]]]}]}}})",
         "/clips/c/tracks/0/keys/1/0: keys must be in time order"},
        {R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"tracks": [
            {"property": "localPosition", "keys": [[0, 5]]}]}}})",
         "/clips/c/tracks/0/keys/0/1: expected an array of 3 numbers, got an integer"},
        {R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"tracks": [
            {"property": "position", "keys": [[0, [0, 0, 0]]]}]}}})",
         "/clips/c/tracks/0/property: expected localPosition, localRotation, localScale, active or "
         "\"Component.field\""},
        {R"({"states": [{"name": "A", "clip": "c"}], "clips": {"c": {"duration": 0.5,
            "events": [{"time": 1, "handler": "Tick"}]}}})",
         "/clips/c/duration: keys and events run to 1"},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for each case and loaded from the folder directly, so a pass
        // reads the text just written.
        WriteFile("animations/bad.json", c.text);
        auto loaded = LoadAnimatorController(root, "bad");
        ASSERT_FALSE(loaded.ok()) << c.text;
        EXPECT_NE(loaded.error().find(c.expected), std::string::npos) << "got: " << loaded.error();
    }
    auto missing = engine->GetService<Assets>()->Find<AnimatorController>("missing");
    EXPECT_NE(missing.error().find("no file animations/missing.json"), std::string::npos)
        << missing.error();

    // The content check reports every line of every file; the sample door is clean.
    std::vector<std::string> errors = ValidateAnimatorControllers(root);
    // The file still holds the last case of the table, whose event at 1 lies beyond the duration
    // of 0.5. This check and the template check below rely on that case staying last.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("content/animations/bad.json: /clips/c/duration"), std::string::npos)
        << errors[0];
    EXPECT_TRUE(ValidateAnimatorControllers(fs::path(HOPSCAPE_SOURCE_DIR) / "content").empty());

    // A template naming a broken controller says which field, which controller and why.
    WriteFile("templates/broken.json",
              R"({ "components": [ { "type": "Animator", "controller": "bad" } ] })");
    // A field that cannot be filled is logged, but the object is still built with its Animator.
    Object* o = Instantiate(*engine, *engine->GetService<Assets>()->Get<Template>("broken"));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(
        LogsContaining(
            "content/templates/broken.json: /components/0/controller: missing controller 'bad': "
            "content/animations/bad.json: /clips/c/duration"),
        1);
    EXPECT_EQ(o->GetComponent<Animator>()->CurrentStateName(), "")
        << "no controller: the animator stays idle";
}

}  // namespace
}  // namespace hs
