// Tweens: easing curves, timing, loops, rewind, kill and complete, callbacks, owners, the
// engine's time scale, whole-difference rotation and text reveals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/anim_setup.h"
#include "engine/anim/easing.h"
#include "engine/anim/tween_service.h"
#include "engine/core/engine.h"
#include "support/update_once.h"

namespace hs {
namespace {

// Checks tweening by choosing how much time passes and comparing the values that tweens write. The
// curve test calls the easing functions directly. The Standalone tests own a bare service in which
// time passes only through Advance, while the InEngine tests install the service in an engine and
// move time with Frame and Simulate, so owners, destruction and time scale come into play. Tweens
// read and write test variables through getter and setter lambdas, so those variables must outlive
// the stepping. Exact comparisons mark values that must be hit precisely; the others allow a small
// tolerance.
constexpr float kEps = 1e-4f;

TEST(Easing, ValuesAtQuarterPointsForEveryFamily) {
    // Reference values from the customary closed forms, computed independently.
    struct Case {
        Ease ease;
        float at[3];  // t = 0.25, 0.5, 0.75
    };
    const Case cases[] = {
        {Ease::Linear, {0.250000f, 0.500000f, 0.750000f}},
        {Ease::InQuad, {0.062500f, 0.250000f, 0.562500f}},
        {Ease::OutQuad, {0.437500f, 0.750000f, 0.937500f}},
        {Ease::InOutQuad, {0.125000f, 0.500000f, 0.875000f}},
        {Ease::InCubic, {0.015625f, 0.125000f, 0.421875f}},
        {Ease::OutCubic, {0.578125f, 0.875000f, 0.984375f}},
        {Ease::InOutCubic, {0.062500f, 0.500000f, 0.937500f}},
        {Ease::InQuart, {0.003906f, 0.062500f, 0.316406f}},
        {Ease::OutQuart, {0.683594f, 0.937500f, 0.996094f}},
        {Ease::InOutQuart, {0.031250f, 0.500000f, 0.968750f}},
        {Ease::InQuint, {0.000977f, 0.031250f, 0.237305f}},
        {Ease::OutQuint, {0.762695f, 0.968750f, 0.999023f}},
        {Ease::InOutQuint, {0.015625f, 0.500000f, 0.984375f}},
        {Ease::InSine, {0.076120f, 0.292893f, 0.617317f}},
        {Ease::OutSine, {0.382683f, 0.707107f, 0.923880f}},
        {Ease::InOutSine, {0.146447f, 0.500000f, 0.853553f}},
        {Ease::InExpo, {0.005524f, 0.031250f, 0.176777f}},
        {Ease::OutExpo, {0.823223f, 0.968750f, 0.994476f}},
        {Ease::InOutExpo, {0.015625f, 0.500000f, 0.984375f}},
        {Ease::InCirc, {0.031754f, 0.133975f, 0.338562f}},
        {Ease::OutCirc, {0.661438f, 0.866025f, 0.968246f}},
        {Ease::InOutCirc, {0.066987f, 0.500000f, 0.933013f}},
        {Ease::InBack, {-0.064137f, -0.087698f, 0.182590f}},
        {Ease::OutBack, {0.817410f, 1.087697f, 1.064137f}},
        {Ease::InOutBack, {-0.099682f, 0.500000f, 1.099682f}},
        {Ease::InElastic, {-0.005524f, -0.015625f, 0.088388f}},
        {Ease::OutElastic, {0.911612f, 1.015625f, 1.005524f}},
        {Ease::InOutElastic, {0.011969f, 0.500000f, 0.988031f}},
        {Ease::InBounce, {0.027344f, 0.234375f, 0.527344f}},
        {Ease::OutBounce, {0.472656f, 0.765625f, 0.972656f}},
        {Ease::InOutBounce, {0.117188f, 0.500000f, 0.882812f}},
    };
    // The count works because InOutBounce is the last enumerator and the values run from 0: Linear
    // plus ten families of three gives 31 rows. A new ease needs its own row, and if it goes after
    // InOutBounce this line must name it instead.
    ASSERT_EQ(std::size(cases), size_t(Ease::InOutBounce) + 1) << "every ease has a row";
    for (const Case& c : cases) {
        std::string name(EaseName(c.ease));
        // The ends are checked apart from the table because some closed forms miss them. The
        // exponential 2^(10(t-1)) gives about 0.00098 at t = 0, well outside kEps, so such curves
        // have to treat 0 and 1 specially.
        EXPECT_NEAR(Evaluate(c.ease, 0.0f), 0.0f, kEps) << name;
        EXPECT_NEAR(Evaluate(c.ease, 1.0f), 1.0f, kEps) << name;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Evaluate(c.ease, 0.25f * float(i + 1)), c.at[i], kEps) << name << " " << i;
        EXPECT_EQ(EaseFromName(name), c.ease) << name;
    }
    // A misspelt name has to give an empty optional, not fall back to some default ease.
    EXPECT_FALSE(EaseFromName("outQaud").has_value());
}

// A plain float driven by a standalone service, stepped by hand.
struct Standalone : ::testing::Test {
    TweenService tweens;
    float value = 0.0f;
    std::vector<std::string> log;
    // The lambdas capture the fixture, so a second Tween in the same test reads and writes the
    // same value and starts from wherever the first one left it.
    TweenHandle Tween(float end, float duration) {
        return tweens.To<float>(
            TweenOwner::None(), [this] { return value; }, [this](float v) { value = v; }, end,
            duration);
    }
    // Rounds the step count because the float quotient can land a hair under the whole number;
    // truncating could then lose a step. 0.7 s at 0.05 s gives 14 steps.
    void Run(float seconds, float step = 0.05f) {
        for (int i = 0, n = int(std::lround(seconds / step)); i < n; ++i) tweens.Advance(step);
    }
};

TEST_F(Standalone, DefaultEaseIsOutQuadAndEndIsExact) {
    Tween(10.0f, 1.0f).OnComplete([&] { log.push_back("done"); });
    tweens.Advance(0.5f);
    // Out-quad at half time is 1 - 0.5 * 0.5 = 0.75, so 7.5 of 10. Linear would give 5, which is
    // how this tells the default ease apart.
    EXPECT_NEAR(value, 7.5f, kEps);
    // Total time is now 1.2 s, past the 1 s duration. The overshoot must be clamped to the exact
    // end value, hence the comparison without tolerance.
    tweens.Advance(0.7f);
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(log, std::vector<std::string>{"done"});
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(Standalone, DelayReadsTheStartValueWhenItEnds) {
    TweenHandle h = Tween(10.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    tweens.Advance(0.25f);
    EXPECT_EQ(value, 0.0f) << "nothing written during the delay";
    value = 4.0f;          // changed before the tween starts: becomes its start
    tweens.Advance(0.5f);  // 0.25 s into the tween
    // The step that crosses the end of the delay spends its remainder on the tween: 0.75 s elapsed
    // less 0.5 s of delay leaves 0.25 s, so 4 + 6 * 0.25 = 5.5.
    EXPECT_NEAR(value, 4.0f + 6.0f * 0.25f, kEps);
    EXPECT_TRUE(h.IsPlaying());
}

TEST_F(Standalone, LoopsRestartYoyoIncrementalAndEndless) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        std::vector<std::pair<float, float>>
            samples;  // (time since start, value), linear 0 -> 10 over 1 s
        bool activeAfter;
    };
    // Odd yoyo passes run backwards: 1.25 s is a quarter into the second pass, so 7.5. Two passes
    // therefore finish at 0 and three at 10. Incremental starts each pass where the last one
    // ended, so 1.5 s gives 10 + 5 = 15 and three passes end at 30. For the endless case, 10.25 s
    // falls in a forward pass and 11.25 s in a backward one.
    const Case cases[] = {
        {"restart", 2, LoopType::Restart, {{0.5f, 5}, {1.25f, 2.5f}, {2.5f, 10}}, false},
        {"yoyo", 2, LoopType::Yoyo, {{0.5f, 5}, {1.25f, 7.5f}, {2.5f, 0}}, false},
        {"yoyo three", 3, LoopType::Yoyo, {{1.75f, 2.5f}, {2.25f, 2.5f}, {3.5f, 10}}, false},
        {"incremental",
         3,
         LoopType::Incremental,
         {{0.5f, 5}, {1.5f, 15}, {2.5f, 25}, {4.0f, 30}},
         false},
        {"endless yoyo", -1, LoopType::Yoyo, {{10.25f, 2.5f}, {11.25f, 7.5f}, {40.5f, 5}}, true},
    };
    for (const Case& c : cases) {
        TweenService service;
        float v = 0.0f;
        int completions = 0;
        TweenHandle h =
            service
                .To<float>(
                    TweenOwner::None(), [&] { return v; }, [&](float x) { v = x; }, 10.0f, 1.0f)
                .SetEase(Ease::Linear)
                .SetLoops(c.loops, c.type)
                .OnComplete([&] { ++completions; });
        float time = 0.0f;
        for (auto [at, expected] : c.samples) {
            // Samples are absolute times, so the step is the gap since the previous one. The
            // endless case jumps 29.25 s at once, from 11.25 to 40.5, and must still land on the
            // right pass and direction.
            service.Advance(at - time);  // big uneven steps: loops passed within one step count
            time = at;
            EXPECT_NEAR(v, expected, 1e-3f) << c.name << " at " << at;
        }
        EXPECT_EQ(h.IsActive(), c.activeAfter) << c.name;
        // OnComplete belongs to the whole tween, not to each loop: one call however many loops
        // there were, and none for an endless tween.
        EXPECT_EQ(completions, c.activeAfter ? 0 : 1) << c.name;
    }
}

TEST_F(Standalone, RewindRestoresStartAndPausesUntilPlay) {
    value = 1.0f;
    TweenHandle h = Tween(3.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.2f);
    // 0.2 s goes to the delay and 0.5 s to the tween, so the value is halfway from 1 to 3.
    Run(0.7f);
    EXPECT_NEAR(value, 2.0f, kEps);
    // Rewind writes the start value back at once, without waiting for the next step, and keeps the
    // tween alive but paused.
    h.Rewind();
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(h.IsActive());
    EXPECT_FALSE(h.IsPlaying());
    Run(1.0f);
    EXPECT_EQ(value, 1.0f) << "rewound tweens stay paused";
    h.Play();
    Run(0.7f);  // the delay runs again, then 0.5 s of the tween
    EXPECT_NEAR(value, 2.0f, kEps);
}

TEST_F(Standalone, KillWithAndWithoutCompleteAndStaleHandles) {
    int completions = 0;
    TweenHandle a = Tween(10.0f, 1.0f).OnComplete([&] { ++completions; });
    tweens.Advance(0.5f);
    float mid = value;
    a.Kill();
    tweens.Advance(0.5f);
    EXPECT_EQ(value, mid) << "a killed tween writes nothing more";
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(a.IsActive());

    // Slots are reused, so a handle has to recognise that its slot now holds a different tween;
    // otherwise the old handle would kill the new one.
    TweenHandle b = Tween(20.0f, 1.0f).OnComplete([&] { ++completions; });  // takes a's freed slot
    a.Kill();  // stale: must not touch b
    EXPECT_TRUE(b.IsActive());
    // Killing with completion writes the end value and calls OnComplete before the tween goes. The
    // handle is dead afterwards, so the later Complete does nothing.
    b.Kill(true);
    EXPECT_EQ(value, 20.0f);
    EXPECT_EQ(completions, 1);
    b.Complete();
    EXPECT_EQ(completions, 1) << "completing twice calls back once";
}

TEST_F(Standalone, CallbackOrderAndChangesMadeInsideCallbacks) {
    float other = 0.0f;
    // Declared before the first tween so that its callback can capture the handle by reference;
    // the handle is only filled in further down, before any time passes.
    TweenHandle late;
    Tween(1.0f, 0.5f)
        .OnUpdate([&] { log.push_back("update " + std::to_string(int(value * 100))); })
        .OnComplete([&] {
            log.push_back("complete " + std::to_string(value));
            late.Kill();  // further down the list, due to finish this same step
            // Adds a tween while the service is in the middle of a step, so the service must cope
            // with its list growing and with later entries being killed during the walk.
            tweens
                .To<float>(
                    TweenOwner::None(), [&] { return other; }, [&](float v) { other = v; }, 1.0f,
                    0.5f)
                .SetEase(Ease::Linear)
                .OnComplete([&] { log.push_back("chained"); });
        });
    late =
        tweens
            .To<float>(
                TweenOwner::None(), [&] { return other; }, [&](float v) { other = v; }, 9.0f, 0.5f)
            .OnComplete([&] { log.push_back("late"); });
    tweens.Advance(0.6f);
    EXPECT_EQ(other, 0.0f) << "the killed tween wrote nothing and the new one waits a frame";
    // The new tween counts from zero: 0.25 s of 0.5 s gives 0.5. Had it inherited the 0.1 s by
    // which the first tween overran, it would read 0.7.
    tweens.Advance(0.25f);
    EXPECT_NEAR(other, 0.5f, kEps);
    tweens.Advance(0.25f);
    std::vector<std::string> expected = {"update 100", "complete 1.000000", "chained"};
    EXPECT_EQ(log, expected);
}

TEST_F(Standalone, RelativeQuaternionAndTextReveal) {
    value = 2.0f;
    // A relative end is added to the start value, so this runs from 2 to 5.
    Tween(3.0f, 1.0f).SetRelative().SetEase(Ease::Linear);
    glm::quat q(1, 0, 0, 0);
    glm::quat end = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    tweens
        .To<glm::quat>(
            TweenOwner::None(), [&] { return q; }, [&](glm::quat r) { q = r; }, end, 1.0f)
        .SetEase(Ease::Linear);
    std::vector<std::string> rich, plain;
    // Five visible characters (H, i, space, é, !); tags come whole and take no time.
    tweens
        .Text(
            TweenOwner::None(), [&](const std::string& s) { rich.push_back(s); }, "<b>Hi</b> é!",
            1.0f)
        .SetEase(Ease::Linear);
    tweens
        .Text(TweenOwner::None(), [&](const std::string& s) { plain.push_back(s); }, "new", 1.0f,
              {.from = "OLD!", .richText = false})
        .SetEase(Ease::Linear);
    tweens.Advance(0.5f);
    EXPECT_NEAR(glm::degrees(glm::angle(q)), 45.0f, 1e-3f);
    tweens.Advance(0.25f);
    tweens.Advance(0.25f);
    EXPECT_NEAR(value, 5.0f, kEps);
    EXPECT_NEAR(glm::degrees(glm::angle(q)), 90.0f, 1e-3f);
    // The revealed count is rounded: 5 * 0.5 = 2.5 shows three characters, 3.75 shows four. The
    // two-byte é must count as one character and never be split.
    EXPECT_EQ(rich, (std::vector<std::string>{"<b>Hi</b> ", "<b>Hi</b> é", "<b>Hi</b> é!"}));
    // New text overwrites the old from the left. At half time 1.5 rounds to 2, giving "ne" plus
    // the remaining "D!"; at 0.75 s, 2.25 still rounds to 2, so nothing is written. The leftover
    // "!" goes at the end.
    EXPECT_EQ(plain, (std::vector<std::string>{"neD!", "new"}))
        << "written only on change; ends exactly on the text";
}

// --- inside an engine -------------------------------------------------------------------------

struct InEngine : ::testing::Test {
    Engine engine;
    TweenService* tweens = nullptr;
    void SetUp() override {
        // Must come before the lookup, which finds the service only once it is installed. A fatal
        // failure in SetUp keeps the test body from running with a null pointer.
        InstallAnim(engine);
        tweens = engine.GetService<TweenService>();
        ASSERT_NE(tweens, nullptr);
    }
};

TEST_F(InEngine, DestroyedOwnerDropsTheTweenSilently) {
    Object* coin = engine.CreateObject("Coin");
    Object* keeper = engine.CreateObject("Keeper");
    int calls = 0;
    tweens->Move(coin, {0, 5, 0}, 1.0f).OnComplete([&] { ++calls; }).OnUpdate([&] { ++calls; });
    tweens->Scale(keeper, 2.0f, 0.5f).SetLoops(-1, LoopType::Yoyo);
    engine.Simulate(0.2f);
    engine.Destroy(coin);
    engine.Frame(1 / 60.f);  // destroy is applied at the end of this frame
    // Cleared only now, because OnUpdate was still counting while the coin was alive. From here
    // on, neither an update nor a completion may arrive.
    calls = 0;
    engine.Simulate(2.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(tweens->ActiveCount(), 1u);
    EXPECT_FALSE(tweens->Move(nullptr, {}, 1.0f).IsActive()) << "a tween on nothing is a no-op";
    EXPECT_EQ(tweens->KillAll(keeper), 1);
    EXPECT_EQ(tweens->ActiveCount(), 0u);
}

TEST_F(InEngine, TimeScaleZeroFreezes) {
    Object* o = engine.CreateObject("Panel");
    tweens->LocalMove(o, {10, 0, 0}, 1.0f).SetEase(Ease::Linear);
    engine.Simulate(0.5f);
    float x = o->LocalPosition().x;
    engine.GetClock().SetTimeScale(0.0f);
    engine.Simulate(5.0f);
    // Exact equality: frames with zero scaled time must not shift the value even by rounding.
    EXPECT_EQ(o->LocalPosition().x, x);
    engine.GetClock().SetTimeScale(1.0f);
    // The 0.5 s before the freeze still counts, so 0.6 s more passes the 1 s duration and lands
    // exactly on 10.
    engine.Simulate(0.6f);
    EXPECT_EQ(o->LocalPosition().x, 10.0f);
}

TEST_F(InEngine, ChainedTweensKeepGameTimeFromTheirCreation) {
    // The wipe: shrink over 1 s; when covered, grow over 1 s after a 1 s delay.
    Object* o = engine.CreateObject("Wipe");
    auto* starter = o->AddComponent<test::UpdateOnce>();
    glm::vec2 size{2500, 2500};
    double started = 0, covered = 0, uncovered = 0;
    // Both lambdas live in the test body and not in the starter's callback, because the nested
    // callbacks refer to them long after that callback has returned.
    auto get = [&] { return size; };
    auto set = [&](glm::vec2 s) { size = s; };
    engine.Frame(1 / 60.f);
    starter->once = [&] {
        started = engine.Time();
        tweens->To<glm::vec2>(starter, get, set, {0, 0}, 1.0f).OnComplete([&] {
            covered = engine.Time();
            tweens->To<glm::vec2>(starter, get, set, {2500, 2500}, 1.0f)
                .SetDelay(1.0f)
                .OnComplete([&] { uncovered = engine.Time(); });
        });
    };
    engine.Simulate(4.0f);
    EXPECT_NEAR(covered - started, 1.0, 1.0 / 60 + 1e-6);
    // 1 s of shrinking, 1 s of delay and 1 s of growing make 3 s. Each tween may finish up to one
    // frame late, hence two frames of slack here against one above.
    EXPECT_NEAR(uncovered - started, 3.0, 2.0 / 60 + 1e-6);
    EXPECT_EQ(size, glm::vec2(2500, 2500));
}

// Adds up the per-frame turn of one Euler axis as it reads back (frames turn well under 180).
struct TurnMeter {
    Object* object;
    int axis;
    float last, turned = 0.0f;
    // Takes the first reading at construction, so the object's starting rotation must be set
    // beforehand or it would be counted as a turn.
    TurnMeter(Object* o, int a) : object(o), axis(a), last(o->LocalEulerAngles()[a]) {}
    void operator()() {
        float now = object->LocalEulerAngles()[axis];
        // Folds the difference into -180 to 180, so a reading that wraps from 359 to 1 counts as
        // +2 and not -358. A frame that turned more than half a circle would be counted the wrong
        // way.
        turned += std::remainder(now - last, 360.0f);
        last = now;
    }
};

TEST_F(InEngine, WholeDifferenceRotationSpinsEveryDegree) {
    // The wheel: from 30 degrees to the sector at 90 with four extra turns backwards.
    Object* wheel = engine.CreateObject("Wheel");
    wheel->SetLocalEulerAngles({0, 0, 30});
    TurnMeter wheelTurn(wheel, 2);
    tweens->LocalRotate(wheel, {0, 0, 90 - 1440}, 6.0f, RotateMode::WholeDifference).OnUpdate([&] {
        wheelTurn();
    });
    // 0 -> 1800 about y really turns five times; the shortest mode takes the short way.
    Object* spinner = engine.CreateObject("Spinner");
    TurnMeter spin(spinner, 1);
    // Out-quad starts at twice the average speed, here 3600 degrees a second. At 60 frames a
    // second that is 60 degrees a frame, within what the meter can follow.
    tweens->LocalRotate(spinner, {0, 1800, 0}, 1.0f, RotateMode::WholeDifference).OnUpdate([&] {
        spin();
    });
    Object* shortest = engine.CreateObject("Shortest");
    tweens->LocalRotate(shortest, {0, 350, 0}, 1.0f, RotateMode::Shortest).SetEase(Ease::Linear);

    engine.Simulate(0.5f);
    EXPECT_NEAR(shortest->LocalEulerAngles().y, 355.0f, 0.5f) << "the short way is -10 degrees";
    engine.Simulate(6.0f);
    EXPECT_NEAR(spin.turned, 1800.0f, 0.05f);
    // The end angle alone can't show the extra turns, since -1350 and 90 are the same orientation.
    // The meter must read the full -1380.
    EXPECT_NEAR(wheelTurn.turned, 90.0f - 1440.0f - 30.0f, 0.05f);
    glm::vec3 e = wheel->LocalEulerAngles();
    EXPECT_NEAR(e.z, 90.0f, 1e-2f);
    // A readback near 360 is as good as one near 0, so the remainder is compared.
    EXPECT_NEAR(std::remainder(e.x, 360.0f), 0.0f, 1e-2f) << "x did not spin";
    EXPECT_NEAR(std::remainder(e.y, 360.0f), 0.0f, 1e-2f) << "y did not spin";
}

TEST_F(InEngine, RewindAllStopsAPulse) {
    Object* icon = engine.CreateObject("Icon");
    tweens->Scale(icon, 1.4f, 1.0f).SetLoops(-1, LoopType::Yoyo);
    engine.Simulate(2.5f);
    // 2.5 s is halfway through the third, forward pass, so out-quad gives 1 + 0.4 * 0.75 = 1.3.
    // This proves the pulse was running before the rewind.
    EXPECT_GT(icon->LocalScale().x, 1.1f);
    EXPECT_EQ(tweens->RewindAll(icon), 1);
    EXPECT_EQ(icon->LocalScale(), glm::vec3(1.0f));
    engine.Simulate(1.0f);
    EXPECT_EQ(icon->LocalScale(), glm::vec3(1.0f));
}

}  // namespace
}  // namespace hs
