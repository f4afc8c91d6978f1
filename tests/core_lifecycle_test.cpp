// Lifecycle order, activation rules, routines, delayed calls and the clock.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "support/update_once.h"

namespace hs {
namespace {

using Log = std::vector<std::string>;

// Records (object, callback) pairs and checks the protocol as it goes.
class Recorder : public Component {
    HS_COMPONENT(Recorder)
public:
    // The pointer is borrowed. When it is null nothing is recorded, but the liveness checks still
    // run.
    Log* log = nullptr;
    int updates = 0;
    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override { Add("Start"); }
    // Checked but not logged, because how many fixed steps fall into a frame depends on the
    // accumulated time and would make the expected logs fragile.
    void FixedUpdate() override { CheckAlive(); }
    // Logs only the first call while `updates` keeps counting, so a test may run several frames
    // and still compare against one "Update" entry per object.
    void Update() override {
        CheckAlive();
        EXPECT_TRUE(started()) << "Update before Start";
        if (updates++ == 0) Add("Update");
    }
    void OnDisable() override { Add("OnDisable"); }
    // The entry must be added before the flag is set, since Add itself checks the flag. A second
    // OnDestroy on the same component would therefore fail the test too.
    void OnDestroy() override {
        Add("OnDestroy");
        destroyed = true;
    }

private:
    void CheckAlive() const { EXPECT_FALSE(destroyed) << "callback after OnDestroy"; }
    void Add(const char* what) {
        CheckAlive();
        if (log) log->push_back(GetObject().name + "." + what);
    }
    bool destroyed = false;
};

struct Fixture : ::testing::Test {
    Log log;  // outlives the engine: shutdown still logs OnDisable/OnDestroy
    Engine engine;
    // The log pointer is set before AddComponent so that callbacks run inside that call are
    // already recorded. Ownership moves to the object, and the returned raw pointer is good only
    // as long as the component lives.
    Recorder* Attach(Object* o) {
        auto r = std::make_unique<Recorder>();
        r->log = &log;
        return static_cast<Recorder*>(o->AddComponent(std::move(r)));
    }
    // Leaves the object unbuilt, with its active state chosen before the component goes in. The
    // caller must then call FinishConstruction, and doing so on the topmost object covers the
    // children as well.
    Object* Build(const std::string& name, bool active, Object* parent = nullptr) {
        Object* o = engine.CreateUnbuiltObject(name, parent);
        o->SetActive(active);
        Attach(o);
        return o;
    }
};

TEST_F(Fixture, LifecycleOrderOverAFrameAndDestroy) {
    Object* a = Build("A", true);
    Build("B", true, a);
    engine.FinishConstruction(a);
    engine.Frame(1 / 60.f);
    engine.Destroy(a);
    EXPECT_TRUE(a->IsAlive()) << "destroy is deferred to the end of the frame";
    engine.Frame(1 / 60.f);
    // Waking goes object by object, so A gets both Awake and OnEnable before B gets either. Start,
    // Update and the teardown go phase by phase: both objects finish one callback before the next
    // begins. The second frame updates A and B again before they die, but Recorder logs only the
    // first Update.
    Log expected = {"A.Awake",     "A.OnEnable",  "B.Awake",     "B.OnEnable",
                    "A.Start",     "B.Start",     "A.Update",    "B.Update",
                    "A.OnDisable", "B.OnDisable", "A.OnDestroy", "B.OnDestroy"};
    EXPECT_EQ(log, expected);
}

TEST_F(Fixture, ActivationRules) {
    struct Case {
        const char* name;
        bool startActive;
        std::vector<bool> toggles;  // SetActive calls after construction
        Log expected;
    };
    std::vector<Case> cases = {
        {"never active never wakes", false, {}, {}},
        {"first activation wakes", false, {true}, {"X.Awake", "X.OnEnable"}},
        {"reactivation only enables",
         true,
         {false, true},
         {"X.Awake", "X.OnEnable", "X.OnDisable", "X.OnEnable"}},
        {"repeated SetActive is a no-op", true, {true, true}, {"X.Awake", "X.OnEnable"}},
    };
    for (auto& c : cases) {
        // Declared before the engine so that it is destroyed after it; callbacks during the
        // engine's shutdown still write through `r->log`.
        Log l;
        Engine e;
        Object* o = e.CreateUnbuiltObject("X", nullptr);
        o->SetActive(c.startActive);
        auto r = std::make_unique<Recorder>();
        r->log = &l;
        o->AddComponent(std::move(r));
        e.FinishConstruction(o);
        for (bool t : c.toggles) o->SetActive(t);
        // No frame runs here, so Start and Update cannot appear. The comparison also comes before
        // `e` is destroyed, which would add OnDisable and OnDestroy entries.
        EXPECT_EQ(l, c.expected) << c.name;
    }
}

TEST_F(Fixture, InactiveParentHoldsChildAndDisabledComponentSkipsUpdate) {
    Object* parent = engine.CreateObject("P");
    Object* child = engine.CreateObject("C", parent);
    // The child stays active itself. Only its parent is switched off, so this checks that the
    // state is taken from the whole chain of parents.
    parent->SetActive(false);
    Recorder* r = Attach(child);
    EXPECT_TRUE(log.empty()) << "no Awake under an inactive parent";
    EXPECT_FALSE(child->ActiveInHierarchy());
    parent->SetActive(true);
    // Disabled after waking but before any frame, which leaves the component awake and not yet
    // started.
    r->SetEnabled(false);
    engine.Frame(1 / 60.f);
    EXPECT_EQ(r->updates, 0);
    EXPECT_FALSE(r->started()) << "Start waits until enabled";
    r->SetEnabled(true);
    engine.Frame(1 / 60.f);
    EXPECT_TRUE(r->started());
    // One frame is enough for both the delayed Start and the first Update.
    EXPECT_EQ(r->updates, 1);
}

// Components waiting for Start while inactive or disabled are out of the frame's walk, and
// start in the order they woke once enabled, whatever the order of enabling.
TEST_F(Fixture, WaitingStartsRunInTheOrderOfWaking) {
    Object* a = engine.CreateObject("A");
    Attach(a);
    Object* c = engine.CreateObject("C");
    Recorder* rc = Attach(c);
    // A and C leave the waiting list by the two possible ways: A through its inactive object, C
    // through its own disabled component.
    a->SetActive(false);
    rc->SetEnabled(false);
    Attach(engine.CreateObject("B"));
    engine.Frame(1 / 60.f);
    // Drops the entries so far, including B's Start, so that only the starts of the next frame are
    // compared.
    log.clear();
    Attach(engine.CreateObject("D"));
    // D has woken by now and C is enabled before A, so neither the order of enabling nor a simple
    // append at the end would give the expected A, C, D.
    rc->SetEnabled(true);
    a->SetActive(true);
    engine.Frame(1 / 60.f);
    std::vector<std::string> starts;
    for (auto& l : log)
        if (l.ends_with(".Start")) starts.push_back(l);
    EXPECT_EQ(starts, (Log{"A.Start", "C.Start", "D.Start"}));
}

// Components made and destroyed within one frame are released while they wait for their first
// Start, wherever they stand in the waiting list; the others start in their order.
TEST_F(Fixture, DestroyedWhileWaitingNeverStarts) {
    Object* late = engine.CreateObject("Late");
    Recorder* lateRecorder = Attach(late);
    lateRecorder->SetEnabled(false);  // waits outside the list until enabled
    auto* spawner = static_cast<test::UpdateOnce*>(
        engine.CreateObject("S")->AddComponent(std::make_unique<test::UpdateOnce>()));
    engine.Frame(1 / 60.f);
    // The objects are made from inside a component's callback, in the middle of a frame, so they
    // wait for a Start that comes only in a later frame.
    spawner->once = [&] {
        std::vector<Object*> made;
        for (const char* name : {"A", "B", "C", "D"}) {
            made.push_back(engine.CreateObject(name));
            Attach(made.back());
        }
        lateRecorder->SetEnabled(true);  // back in the list at its place, before A
        // The waiting order is now Late, A, B, C, D. Destroying Late, A, C and D removes entries
        // at the front, in the middle and at the end, and leaves B alone.
        engine.Destroy(made[0]);
        engine.Destroy(made[2]);
        engine.Destroy(made[3]);
        engine.Destroy(late);
    };
    // Runs the lambda, and at the end of this same frame the deferred destruction releases the
    // four objects.
    engine.Frame(1 / 60.f);
    log.clear();
    engine.Frame(1 / 60.f);
    std::vector<std::string> starts;
    for (auto& l : log)
        if (l.ends_with(".Start")) starts.push_back(l);
    EXPECT_EQ(starts, (Log{"B.Start"}));
}

class Timed : public Component {
    HS_COMPONENT(Timed)
public:
    std::vector<double> marks;
    // Each pass records the game time and then waits. The closing -1 tells a routine that ran to
    // its end from one that was stopped: Ticks(0.5f, 2) leaves two times and then -1.
    Routine Ticks(float wait, int count) {
        for (int i = 0; i < count; ++i) {
            marks.push_back(GetEngine().Time());
            co_await WaitSeconds{wait};
        }
        marks.push_back(-1);
    }
    Routine Inner() {
        marks.push_back(1);
        co_await NextFrame{};
        marks.push_back(2);
    }
    // Goes on only when Inner has finished, so 3 always lands after 2.
    Routine Outer() {
        co_await Inner();
        marks.push_back(3);
    }
};

// Appends its object's name at each Update; asks once to be left out for `sleep` metres of focus
// travel.
struct Walker : Component {
    HS_COMPONENT(Walker)
    std::vector<std::string>* order = nullptr;
    // Serves as a switch: any value above zero makes the next Update ask for a rest of 10 units of
    // focus travel.
    float sleep = 0.0f;
    void Update() override {
        order->push_back(GetObject().name);
        // The exchange clears the field as it reads it, so the request is made once. Without that
        // the walker would ask again on its first Update back and drop out of the following frame.
        if (std::exchange(sleep, 0.0f) > 0.0f) GetEngine().UpdateAgainAfterFocusTravel(this, 10.0f);
    }
};

TEST(UpdateAfterFocusTravel, LeavesTheWalkUntilTheFocusCouldHaveMovedThatFarThenKeepsItsPlace) {
    Engine engine;
    std::vector<std::string> order;
    std::vector<Walker*> walkers;
    for (const char* name : {"a", "b", "c", "d"}) {
        auto w = std::make_unique<Walker>();
        w->order = &order;
        w->sleep = std::string(name) == "b" || std::string(name) == "d" ? 1.0f : 0.0f;
        walkers.push_back(
            static_cast<Walker*>(engine.CreateObject(name)->AddComponent(std::move(w))));
    }
    // Moves the focus before running the frame and returns the names of the walkers updated in it,
    // in order. "ac" thus means that b and d were left out.
    auto frame = [&](glm::vec3 focus) {
        order.clear();
        engine.SetFocus(focus, 100.0f);
        engine.Frame(1.0f / 60.0f);
        std::string names;
        for (auto& n : order) names += n;
        return names;
    };
    // The request takes effect from the next frame on, since b and d must already be running to
    // make it.
    EXPECT_EQ(frame({0, 0, 0}), "abcd");  // b and d ask to rest
    EXPECT_EQ(frame({0, 0, 0}), "ac");
    // Out 4 m and back: no nearer than before, but 8 m travelled; still short of 10.
    EXPECT_EQ(frame({4, 0, 0}), "ac");
    EXPECT_EQ(frame({0, 0, 0}), "ac");
    // The resting walker is no longer in the frame's walk, so its removal has to reach the place
    // where it waits. Otherwise it would come back once the 10 units are used up.
    engine.Destroy(&walkers[3]->GetObject());  // d goes while it rests
    EXPECT_EQ(frame({0, 0, 0}), "ac");
    EXPECT_EQ(frame({0, 0, 2}), "abc");  // 10 m: b is back between a and c, d never
    // b spent its one request in the first frame, so it stays in the walk however far the focus
    // moves.
    EXPECT_EQ(frame({0, 0, 40}), "abc");
}

TEST_F(Fixture, RoutineFirstStepRunsAtOnceAndWaitsGameTime) {
    Timed* t = engine.CreateObject("T")->AddComponent<Timed>();
    t->StartRoutine(t->Ticks(0.5f, 2));
    ASSERT_EQ(t->marks.size(), 1u) << "first step inside StartRoutine";
    // 0.45 s is short of the 0.5 s wait. The next 0.1 s brings the total to 0.55 s and gives the
    // second mark, and a further 0.6 s outlasts the second wait, after which the loop ends and
    // pushes -1.
    engine.Simulate(0.45f);
    EXPECT_EQ(t->marks.size(), 1u);
    engine.Simulate(0.1f);
    EXPECT_EQ(t->marks.size(), 2u);
    engine.Simulate(0.6f);
    EXPECT_EQ(t->marks.back(), -1);
}

TEST_F(Fixture, NestedRoutinesRunInOrder) {
    Timed* t = engine.CreateObject("T")->AddComponent<Timed>();
    t->StartRoutine(t->Outer());
    // Outer's first step runs straight into Inner, up to its NextFrame, all within StartRoutine.
    EXPECT_EQ(t->marks, (std::vector<double>{1}));
    engine.Frame(1 / 60.f);
    // One frame resumes Inner and, as it finishes, Outer as well; returning from a nested routine
    // costs no extra frame.
    EXPECT_EQ(t->marks, (std::vector<double>{1, 2, 3}));
}

TEST_F(Fixture, DeactivationStopsRoutinesButNotDelayedCalls) {
    Object* o = engine.CreateObject("T");
    Timed* t = o->AddComponent<Timed>();
    int calls = 0;
    t->StartRoutine(t->Ticks(0.1f, 100));
    t->Invoke("Later", 0.5f, [&] { ++calls; });
    o->SetActive(false);
    // One second is longer than many 0.1 s ticks and the 0.5 s call together need. A single mark
    // therefore shows that the routine is gone, and a single call that the delayed one went
    // through on an inactive object.
    engine.Simulate(1.0f);
    EXPECT_EQ(t->marks.size(), 1u);
    EXPECT_EQ(calls, 1);
    o->SetActive(true);
    engine.Simulate(1.0f);
    EXPECT_EQ(t->marks.size(), 1u) << "a stopped routine stays stopped";
}

TEST_F(Fixture, StopByHandleCancelByNameAndDestroyEndsBoth) {
    Object* o = engine.CreateObject("T");
    Timed* t = o->AddComponent<Timed>();
    RoutineHandle h = t->StartRoutine(t->Ticks(0.1f, 100));
    int a = 0, b = 0;
    t->Invoke("A", 0.2f, [&] { ++a; });
    t->Invoke("B", 0.2f, [&] { ++b; });
    // A and B are due at the same moment on the same component, so only the name can tell them
    // apart.
    t->CancelInvoke("A");
    EXPECT_FALSE(t->IsInvoking("A"));
    EXPECT_TRUE(t->IsInvoking("B"));
    engine.Simulate(0.25f);
    t->StopRoutine(h);
    // The number of ticks in 0.25 s depends on how frames fall, so the count is read after the
    // stop and only has to stay the same.
    size_t marks = t->marks.size();
    engine.Simulate(0.5f);
    EXPECT_EQ(t->marks.size(), marks);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    int c = 0;
    t->Invoke("C", 0.1f, [&] { ++c; });
    engine.Destroy(o);
    // The frames run here carry out the destruction, so `t` must not be used afterwards. The check
    // reads only the local counter.
    engine.Simulate(0.5f);
    EXPECT_EQ(c, 0);
}

struct Counter : Component {
    HS_COMPONENT(Counter)
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
};

TEST_F(Fixture, TimeScaleZeroFreezesRoutinesDelayedCallsAndFixedSteps) {
    Object* o = engine.CreateObject("T");
    Timed* t = o->AddComponent<Timed>();
    auto* counter = o->AddComponent<Counter>();
    int calls = 0;
    t->StartRoutine(t->Ticks(0.1f, 100));
    t->Invoke("X", 0.1f, [&] { ++calls; });
    engine.GetClock().SetTimeScale(0);
    engine.Simulate(2.0f);
    // The one mark was made inside StartRoutine, before the clock was frozen.
    EXPECT_EQ(t->marks.size(), 1u);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(counter->fixed, 0);
    engine.GetClock().SetTimeScale(1);
    // The frozen 2 s must not be made up later. One second at 0.02 s a step gives exactly 50
    // steps, where a backlog would give more.
    engine.Simulate(1.0f);
    EXPECT_EQ(counter->fixed, 50) << "0.02 s fixed step";
    EXPECT_EQ(calls, 1);
}

TEST(Clock, FrameTimeIsCappedAndScaled) {
    Clock c;
    c.SetTimeScale(2);
    // The cap comes before the scale: 5 s is cut to 1/3 s and then doubled to 2/3 s. The unscaled
    // time below shows the capped value, not the 5 s passed in.
    EXPECT_FLOAT_EQ(c.BeginFrame(5.0f), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(c.UnscaledDeltaTime(), 1.0f / 3.0f);
}

TEST(Random, EndsAndEmptyRanges) {
    Random r(7);
    bool sawLow = false;
    // With this many draws from three values, missing 0 throughout is practically impossible, so
    // `sawLow` shows that the lower bound is included.
    for (int i = 0; i < 20000; ++i) {
        float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        int k = r.Range(0, 3);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 3) << "upper bound excluded";
        sawLow |= k == 0;
    }
    EXPECT_TRUE(sawLow);
    // An empty range gives back its lower bound.
    EXPECT_EQ(r.Range(5, 5), 5);
    Random a(3), b(3);
    EXPECT_EQ(a.Value(), b.Value()) << "seeded runs repeat";
}

TEST(LocalClock, TextRoundTripAndBadText) {
    WallTime t = std::chrono::system_clock::from_time_t(1766478605);  // whole seconds
    auto text = FormatLocalDateTime(t);
    auto back = ParseLocalDateTime(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(SecondsBetween(t, *back), 0.0);
    // Besides text that is no date at all, this covers a month out of range and a valid date with
    // more text after it, so the parser must use up the whole input.
    for (const char* bad : {"", "yesterday", "2026-13-01 00:00:00", "2026-01-01 00:00:00 extra"})
        EXPECT_FALSE(ParseLocalDateTime(bad).has_value()) << bad;
}

TEST_F(Fixture, TransformHierarchy) {
    Object* p = engine.CreateObject("P");
    Object* c = engine.CreateObject("C", p);
    p->SetPosition({1, 0, 0});
    p->SetEulerAngles({0, 90, 0});
    c->SetLocalPosition({0, 0, 1});
    // A turn of 90 degrees about y carries the child's local +z onto the world's +x. Its offset
    // (0, 0, 1) becomes (1, 0, 0), which added to the parent's (1, 0, 0) gives (2, 0, 0).
    glm::vec3 w = c->Position();
    EXPECT_NEAR(w.x, 2, 1e-5);
    EXPECT_NEAR(w.z, 0, 1e-5);
    c->SetParent(nullptr);
    EXPECT_NEAR(c->Position().x, 2, 1e-5) << "keeps its world pose";
    // The child stands at (2, 0, 0), so the target lies straight along +z.
    c->LookAt({2, 0, 5});
    EXPECT_NEAR(c->Forward().z, 1, 1e-5);
    EXPECT_EQ(p->ChildCount(), 0u);
    EXPECT_EQ(engine.ActiveScene().Find("C"), c);
}

// A move marks a subtree once until someone looks: whatever was read in between (a cache
// below or above, a version, nothing), the next moves must still reach the leaf's pose, its
// version and its watchers.
TEST_F(Fixture, EveryMoveReachesTheLeafWhateverWasReadBetween) {
    Object* root = engine.CreateObject("Root");
    Object* mid = engine.CreateObject("Mid", root);
    Object* leaf = engine.CreateObject("Leaf", mid);
    leaf->SetLocalPosition({0, 0, 1});
    leaf->WatchTransform(true);
    int reports = 0;
    // The comparison adds 1 for the leaf and 0 for any other object, so reports about its parents
    // do not count.
    engine.AddTransformListener([&](Object& o) { reports += &o == leaf; });
    // Works out the pose afresh from the local values of each parent, so it does not depend on
    // anything the engine caches. Scale is left out because this test sets none.
    auto world = [](const Object& o) {
        glm::mat4 m(1.0f);
        for (const Object* p = &o; p; p = p->Parent())
            m = glm::translate(glm::mat4(1.0f), p->LocalPosition()) *
                glm::mat4_cast(p->LocalRotation()) * m;
        return m;
    };
    std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"nothing", [] {}},
        {"leaf position", [&] { leaf->Position(); }},
        {"mid matrix", [&] { mid->WorldMatrix(); }},
        {"mid rotation", [&] { mid->Rotation(); }},
        {"leaf rotation", [&] { leaf->Rotation(); }},
        {"leaf matrix", [&] { leaf->WorldMatrix(); }},
    };
    // Grows with each rotation so that every setter call really changes something.
    float turn = 0.0f;
    for (auto& [name, read] : reads) {
        uint64_t version = leaf->TransformVersion();
        int before = reports;
        root->SetLocalRotation(glm::angleAxis(turn += 0.3f, glm::vec3(0, 1, 0)));
        // Sits between two moves on purpose. The read may refresh some caches on the path and
        // leave others stale, and the next move has to mark them all again.
        read();
        root->SetLocalRotation(glm::angleAxis(turn += 0.3f, glm::vec3(1, 0, 0)));
        mid->SetLocalPosition({turn, 0, 0});
        glm::mat4 want = world(*leaf);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(leaf->WorldMatrix()[i][j], want[i][j], 1e-5f) << name;
        glm::quat r = leaf->Rotation();
        // A quaternion and its negation describe the same rotation, hence the absolute value.
        EXPECT_NEAR(std::abs(glm::dot(r, glm::quat_cast(glm::mat3(want)))), 1.0f, 1e-5f) << name;
        EXPECT_NE(leaf->TransformVersion(), version) << name;
        EXPECT_GT(reports, before) << name;
        // The pose and the version have both been read by now, so this second part starts from a
        // subtree that was just looked at.
        version = leaf->TransformVersion();
        before = reports;
        mid->SetLocalPosition({0, turn, 0});
        EXPECT_NE(leaf->TransformVersion(), version) << "moved again after a look; " << name;
        EXPECT_GT(reports, before) << "moved again after a look; " << name;
    }
}

// The world matrix is built without the products with zero of translate * rotate * scale and
// of the parent's product; it must give the same numbers as those products, bit for bit.
TEST_F(Fixture, WorldMatrixEqualsTheFullMatrixProducts) {
    auto local = [](const Object& o) {
        return glm::translate(glm::mat4(1.0f), o.LocalPosition()) *
               glm::mat4_cast(o.LocalRotation()) * glm::scale(glm::mat4(1.0f), o.LocalScale());
    };
    Random random(7);
    // Scales drawn from this range may be negative, and the angles, multiplied by 60, span -180 to
    // 180 degrees.
    auto any = [&] { return random.Range(-3.0f, 3.0f); };
    for (int round = 0; round < 200; ++round) {
        Object* root = engine.CreateObject("Root");
        Object* mid = engine.CreateObject("Mid", root);
        Object* leaf = engine.CreateObject("Leaf", mid);
        for (Object* o : {root, mid, leaf}) {
            o->SetLocalPosition({any(), any(), any()});
            o->SetLocalEulerAngles({any() * 60.0f, any() * 60.0f, any() * 60.0f});
            o->SetLocalScale({any(), any(), any()});
        }
        // Multiplied from the root down. Floating-point products depend on their grouping, so
        // another order could differ in the last bits and break the exact comparison.
        glm::mat4 want = local(*root) * local(*mid) * local(*leaf);
        ASSERT_EQ(leaf->WorldMatrix(), want) << "round " << round;
        ASSERT_EQ(mid->WorldMatrix(), local(*root) * local(*mid)) << "round " << round;
        engine.Destroy(root);
    }
}

// The heading alone must be the y of the Euler angles, bit for bit, for any rotation: straight
// up and down, half turns and parents' turns included.
TEST_F(Fixture, YawIsTheEulerAnglesY) {
    Random random(3);
    Object* parent = engine.CreateObject("Parent");
    Object* o = engine.CreateObject("O", parent);
    // The fixed turns are the awkward ones: none, a half turn, straight up and down, and a
    // negative zero. Random ones follow.
    std::vector<glm::vec3> turns = {
        {0, 0, 0}, {0, 180, 0}, {90, 0, 0}, {-90, 30, 0}, {0, -0.0f, 0}};
    for (int i = 0; i < 200; ++i)
        turns.push_back({random.Range(-360.0f, 360.0f), random.Range(-360.0f, 360.0f),
                         random.Range(-360.0f, 360.0f)});
    for (glm::vec3 degrees : turns) {
        // The parent gets half the angles with x and z swapped, so its turn mixes with the child's
        // instead of merely repeating it.
        parent->SetEulerAngles(glm::vec3(degrees.z, degrees.y, degrees.x) * 0.5f);
        o->SetLocalEulerAngles(degrees);
        // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ(std::bit_cast<uint32_t>(o->Yaw()), std::bit_cast<uint32_t>(o->EulerAngles().y))
            << degrees.x << " " << degrees.y << " " << degrees.z;
    }
}

// Looking along a direction must turn an object exactly as glm's normalize and quatLookAtLH
// would, bit for bit: short and long directions, non-unit and parallel ups, a turned parent.
TEST_F(Fixture, LookAlongTurnsAsGlmWould) {
    Random random(5);
    Object* parent = engine.CreateObject("Parent");
    Object* o = engine.CreateObject("O", parent);
    parent->SetEulerAngles({10, 70, -20});
    struct Case {
        glm::vec3 dir, up;
    };
    using Bits = std::array<uint32_t, 4>;
    std::vector<Case> cases = {{{0, 0, 1}, {0, 1, 0}},     {{0, 3, 0}, {0, 1, 0}},
                               {{1e-3f, 0, 0}, {0, 2, 0}}, {{0, -5, 1e-5f}, {0, 0.5f, 0}},
                               {{4, -1, 2}, {1, 1, 0}},    {{-0.0f, 0, -7}, {0, -1, 0}}};
    for (int i = 0; i < 200; ++i)
        cases.push_back({{random.Range(-50.0f, 50.0f), random.Range(-50.0f, 50.0f),
                          random.Range(-50.0f, 50.0f)},
                         i % 2 ? glm::vec3(0, 1, 0)
                               : glm::vec3(random.Range(-2.0f, 2.0f), random.Range(-2.0f, 2.0f),
                                           random.Range(-2.0f, 2.0f))});
    for (const Case& c : cases) {
        // Shares the parent with `o`, so both world rotations are converted through the same
        // parent and the local ones can be compared bit for bit.
        Object* want = engine.CreateObject("Want", parent);
        glm::vec3 dir = glm::normalize(c.dir), up = c.up;
        // When the direction and up are nearly parallel, their cross product is close to zero and
        // gives no usable side axis, so z serves as up instead. For example {0, 3, 0} with up {0,
        // 1, 0} has a dot product of 1. LookAlong has to switch at the same point to match.
        if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = {0, 0, 1};
        want->SetRotation(glm::quatLookAtLH(dir, up));
        o->LookAlong(c.dir, c.up);
        EXPECT_EQ(std::bit_cast<Bits>(o->LocalRotation()),
                  std::bit_cast<Bits>(want->LocalRotation()))
            << c.dir.x << " " << c.dir.y << " " << c.dir.z;
        engine.Destroy(want);
    }
}

TEST_F(Fixture, RefTestsFalseAfterDestroy) {
    Object* o = engine.CreateObject("T");
    Ref<Object> ref(o);
    Ref<Timed> comp(o->AddComponent<Timed>());
    engine.Destroy(o);
    // Destruction waits for the end of the frame, so until then the reference still tests true.
    EXPECT_TRUE(ref);
    engine.Frame(0.01f);
    EXPECT_FALSE(ref);
    // The component goes with its object, so a reference to it turns false without the component
    // being destroyed by name.
    EXPECT_FALSE(comp);
}

}  // namespace
}  // namespace hs

namespace hs {
namespace {
TEST(HandlerTableTest, LambdaParameterPicksTheArgumentKind) {
    HandlerTable t;
    int gotInt = 0;
    float gotFloat = 0;
    bool gotBool = false, plain = false;
    // The kind is taken from the lambda's parameter type, and `call` turns its text into that type
    // before running the handler.
    t.Add("I", [&](int v) { gotInt = v; });
    t.Add("F", [&](float v) { gotFloat = v; });
    t.Add("B", [&](bool v) { gotBool = v; });
    t.Add("N", [&] { plain = true; });
    EXPECT_EQ(t.Find("I")->arg, HandlerArg::Int);
    EXPECT_EQ(t.Find("F")->arg, HandlerArg::Float);
    EXPECT_EQ(t.Find("B")->arg, HandlerArg::Bool);
    t.Find("I")->call("7");
    t.Find("F")->call("0.5");
    t.Find("B")->call("true");
    t.Find("N")->call("");
    // If the handler ran with a fallback value such as 0, the check for 7 below would fail.
    t.Find("I")->call("seven");  // not an integer: not called
    EXPECT_EQ(gotInt, 7);
    EXPECT_EQ(gotFloat, 0.5f);
    EXPECT_TRUE(gotBool);
    EXPECT_TRUE(plain);
    EXPECT_EQ(t.Find("missing"), nullptr);
}
}  // namespace
}  // namespace hs

namespace hs {
namespace {
struct OnlyLate : Component {
    HS_COMPONENT(OnlyLate)
    void LateUpdate() override {}
};
struct Base : Component {
    void Update() override {}
};
// Overrides nothing itself; its Update comes from Base, which is the inherited case the assertion
// at the end checks.
struct Derived : Base {
    HS_COMPONENT(Derived)
};
// The engine calls a frame hook only on types that override it, inherited overrides included.
TEST(LogTest, LinesFromManyThreadsArriveWholeAndOneAtATime) {
    // Workers log beside the game thread; the sink is called one line at a time.
    std::vector<std::string> lines;
    // The lambda appends without a lock of its own, so it relies on the log letting in one thread
    // at a time.
    LogSink previous =
        SetLogSink([&](LogLevel, std::string_view text) { lines.emplace_back(text); });
    constexpr int kThreads = 4, kLines = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) LogInfo("thread {} line {}", t, i);
        });
    // All threads must be done before the sink is put back and `lines` is read. Restoring the sink
    // ahead of the ASSERT matters as well, because a failed ASSERT leaves the function while the
    // lambda still refers to `lines`.
    for (auto& th : threads) th.join();
    SetLogSink(previous);
    ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
    // Broken or interleaved text would leave a line that does not begin with "thread ".
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("thread ", 0), 0u) << line;
}

// Checked while compiling. Comparing for equality also proves that no phase is reported which the
// type does not override.
static_assert(FramePhasesOf<OnlyLate>() == kPhaseLateUpdate);
static_assert(FramePhasesOf<Derived>() == kPhaseUpdate);
static_assert(FramePhasesOf<Counter>() == kPhaseFixedUpdate);
}  // namespace
}  // namespace hs
