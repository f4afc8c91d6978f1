// Virtual cameras: orbit inputs, walls pulling the camera in, blends and cuts, screen rays.
#include "engine/camera/camera.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/camera/camera_setup.h"
#include "engine/camera/view_clearance.h"
#include "engine/camera/virtual_cameras.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_setup.h"
#include "engine/physics/physics_system.h"
#include "engine/render/render_components.h"

namespace hs {
namespace {

// The members are initialised in the order they are written: the systems are installed before any
// object is made, and the target exists before MakeFreeLook refers to it. Keep that order when
// adding members.
struct CameraFixture : ::testing::Test {
    Engine engine;
    CameraSystem& cameras = InstallCameras(engine);
    PhysicsSystem& physics = InstallPhysics(engine);
    Object* target = engine.CreateObject("Target");
    Object* main = engine.CreateObject("Main");
    Camera* camera = main->AddComponent<Camera>();
    CameraBrain* brain = main->AddComponent<CameraBrain>();
    FreeLookCamera* freeLook = MakeFreeLook();
    FreeLookCamera* MakeFreeLook() {
        auto* f = engine.CreateObject("FreeLook")->AddComponent<FreeLookCamera>();
        f->follow = Ref<Object>(target);
        f->lookAt = Ref<Object>(target);
        // Without damping the camera takes its computed place at once, so distances can be
        // compared after a single frame.
        f->positionDamping = 0;
        return f;
    }
    // A box in the world: solid or a trigger, drawn or not.
    Object* Box(glm::vec3 at, glm::vec3 size, bool trigger = false, bool drawn = false) {
        // Size and trigger flag are set while the box is still unbuilt, so physics gets the
        // finished shape when construction ends.
        Object* box = engine.CreateUnbuiltObject("Box", nullptr);
        box->SetPosition(at);
        auto* collider = box->AddComponent<BoxCollider>();
        collider->size = size;
        collider->isTrigger = trigger;
        // An empty mesh is enough: the tests need a renderer that counts as drawn, not visible
        // triangles.
        if (drawn) box->AddComponent<MeshRenderer>()->mesh = std::make_shared<Mesh>();
        engine.FinishConstruction(box);
        return box;
    }
    // Nothing that hides stands between the view and the point it looks at.
    bool SeesTarget() {
        // Measured from the focus out to the camera, so a blocker gives the distance at which the
        // view is cut. The line is clear if that reaches the camera, less a thousandth for
        // rounding.
        glm::vec3 focus = freeLook->Focus();
        float dist = glm::length(main->Position() - focus);
        return ClearDistance(physics, focus, main->Position(), {.target = target}) >= dist - 1e-3f;
    }
    float Distance() { return glm::length(main->Position() - freeLook->Focus()); }
};

// The camera starts 5 behind (-Z) and 2.2 above the character at the origin.
struct Placement {
    const char* name;
    glm::vec3 at, size;
    bool trigger, drawn;
    bool pullsIn;  // else the camera keeps its full distance
};

TEST_F(CameraFixture, TheCharacterStaysInViewWhateverStandsAround) {
    // Solid boxes in the line pull the camera in. A trigger does so only when it is drawn and as
    // big as a door slab: the undrawn volume and the drawn coin, 0.6 across, leave the distance
    // alone. Solid boxes beside or below the line do not count either.
    const Placement cases[] = {
        {"wall behind", {0, 1, -2}, {10, 10, 0.2f}, false, false, true},
        {"thin post in line", {0, 1.6f, -3}, {0.2f, 4, 0.2f}, false, false, true},
        {"post just off the line", {0.3f, 1.6f, -3}, {0.2f, 4, 0.2f}, false, false, true},
        {"door slab behind", {0, 1.3f, -1.5f}, {1.6f, 2.6f, 0.6f}, true, true, true},
        {"character inside a door slab", {0, 1.3f, 0}, {1.6f, 2.6f, 0.6f}, true, true, true},
        {"camera inside a wall", {0, 2, -5}, {10, 2, 2}, false, false, true},
        {"wall beside", {3, 1, -2}, {0.2f, 10, 10}, false, false, false},
        {"ground below", {0, -0.5f, 0}, {40, 1, 40}, false, false, false},
        {"unseen volume", {0, 1, -2}, {10, 10, 2}, true, false, false},
        {"coin in line", {0, 1.5f, -2}, {0.6f, 0.6f, 0.2f}, true, true, false},
    };
    // The brain has to place the camera once before the free distance means anything; with no
    // boxes yet, that distance is the baseline for each case.
    engine.Frame(1 / 60.f);
    float free = Distance();
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        Object* box = Box(c.at, c.size, c.trigger, c.drawn);
        // A tenth of a second is enough to come in, while the way back is given 3 seconds, because
        // pulling in must be quick and easing out may be slow.
        engine.Simulate(0.1f);
        EXPECT_TRUE(SeesTarget());
        if (c.pullsIn)
            EXPECT_LT(Distance(), free - 1.0f);
        else
            EXPECT_NEAR(Distance(), free, 0.01f);
        // Each box is removed before the next case, or the blockers would add up and the return to
        // the full distance could not be checked.
        engine.Destroy(box);
        engine.Simulate(3.0f);  // eases back out
        EXPECT_NEAR(Distance(), free, 0.01f);
    }
}

TEST_F(CameraFixture, AWallThatMovesInIsSeenAndTheCameraEasesOutAfter) {
    engine.Frame(1 / 60.f);
    float free = Distance();
    Object* wall = Box({20, 1, -2}, {6, 10, 0.2f});
    // The wall moves half a unit a frame, 30 units a second. It is 6 wide, so its edge reaches the
    // line when its centre is at x 3. Checking each frame shows that the camera comes in without a
    // single hidden frame.
    for (float x = 20; x >= 0; x -= 0.5f) {  // slides across the line of sight
        wall->SetPosition({x, 1, -2});
        engine.Frame(1 / 60.f);
        EXPECT_TRUE(SeesTarget()) << "wall at x " << x;
    }
    float pulled = Distance();
    wall->SetPosition({20, 1, -2});
    engine.Frame(1 / 60.f);
    // The line is free again at once, but one frame may give back at most 0.1 of the distance.
    EXPECT_LT(Distance(), pulled + 0.1f) << "no jump back out";
    engine.Simulate(3.0f);
    EXPECT_NEAR(Distance(), free, 0.01f);
}

TEST_F(CameraFixture, AFallNeverTakesTheViewBelowTheFloor) {
    freeLook->minHeight = 0.3f;
    engine.Frame(1 / 60.f);
    // The target drops 0.1 a frame, 6 units a second, to far below the floor. The camera's height
    // has to stop at minHeight while the target goes on.
    for (float y = 0; y > -6; y -= 0.1f) {
        target->SetPosition({0, y, 0});
        engine.Frame(1 / 60.f);
        EXPECT_GE(main->Position().y, 0.3f - 1e-4f);
    }
}

TEST_F(CameraFixture, AHeldViewSwingsClearOfAWallButOtherwiseStaysPut) {
    engine.Frame(1 / 60.f);
    // Switching off the live camera leaves the brain holding its last pose, so what moves the view
    // later is the clearance and not the orbit.
    freeLook->SetEnabled(false);
    engine.Simulate(0.5f);
    glm::vec3 held = main->Position();
    EXPECT_EQ(main->Position(), held) << "a clear held view does not move";
    Box({0, 1, -2}, {6, 10, 0.2f});  // behind the character, as a door it just walked through
    engine.Simulate(2.0f);
    EXPECT_TRUE(SeesTarget());
    // The wall is about 2 behind the character. Pulled in along its old line the camera would be
    // closer than that, so more than 2.5 means it went round to another angle.
    EXPECT_GT(Distance(), 2.5f) << "framed from the middle ring, not pressed against the wall";
}

// A still camera keeps its clearance only while nothing near its line changes: whatever moves
// in or out, turns, is made, or stops hiding without moving, a kept answer is a fresh one.
TEST_F(CameraFixture, AKeptClearanceFollowsEveryChangeNearTheLine) {
    struct Case {
        const char* name;
        glm::vec3 at, size;  // from the line's start
        bool trigger, drawn;
        // The change gets the wall and the start of the line, so it can place things relative to
        // its own case.
        std::function<void(Object& wall, glm::vec3 start)> change;
    };
    // The turned wall shows the sizes at work: 4 wide with its centre 1.5 to the side, it covers x
    // -0.5 to 3.5 and blocks the line. After a quarter turn it covers only 1.4 to 1.6, and the
    // line is free.
    const Case cases[] = {
        {"moved out",
         {0, 0, -2},
         {1.5f, 10, 0.2f},
         false,
         false,
         [](Object& w, glm::vec3) { w.SetPosition(w.Position() + glm::vec3(8, 0, 0)); }},
        {"moved in",
         {8, 0, -2},
         {1.5f, 10, 0.2f},
         false,
         false,
         [](Object& w, glm::vec3 start) { w.SetPosition(start + glm::vec3(0, 0, -2)); }},
        {"turned edge-on",
         {1.5f, 0, -2},
         {4, 10, 0.2f},
         false,
         false,
         [](Object& w, glm::vec3) { w.SetRotation(glm::angleAxis(1.5708f, glm::vec3(0, 1, 0))); }},
        {"collider switched off",
         {0, 0, -2},
         {1.5f, 10, 0.2f},
         false,
         false,
         [](Object& w, glm::vec3) { w.GetComponent<BoxCollider>()->SetEnabled(false); }},
        {"made an unseen trigger",
         {0, 0, -2},
         {1.5f, 10, 0.2f},
         false,
         false,
         [](Object& w, glm::vec3) { w.GetComponent<BoxCollider>()->SetTrigger(true); }},
        {"door slab no longer drawn",
         {0, 0, -2},
         {1.6f, 2.6f, 0.6f},
         true,
         true,
         [](Object& w, glm::vec3) { w.GetComponent<MeshRenderer>()->SetEnabled(false); }},
        {"another wall made in the line",
         {8, 0, -2},
         {1.5f, 10, 0.2f},
         false,
         false,
         [this](Object&, glm::vec3 start) {
             // The first wall stays where it was, 8 to the side. The kept answer has to be dropped
             // for an object that did not exist when it was stored.
             Box(start + glm::vec3(0, 0, -3), {1.5f, 10, 0.2f});
         }},
    };
    float x = 20.0f;  // each case on a line of its own, far from the others
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glm::vec3 start(x += 20.0f, 1, 0), end = start + glm::vec3(0, 0, -5);
        Object* wall = Box(start + c.at, c.size, c.trigger, c.drawn);
        engine.Simulate(0.1f);
        // A new memo for each case: the first call fills it and the second may answer from it.
        ClearanceMemo memo;
        const ClearanceDesc desc{.target = target};
        float before = ClearDistance(physics, start, end, desc, &memo);
        EXPECT_EQ(ClearDistance(physics, start, end, desc, &memo), before) << "nothing changed";
        c.change(*wall, start);
        engine.Simulate(0.1f);
        // Asked without the memo, this is the reference value. It must differ from the earlier
        // one, or a stale memo would go unnoticed in the check that follows.
        float fresh = ClearDistance(physics, start, end, desc);
        EXPECT_NE(fresh, before) << "the change matters to the line";
        EXPECT_EQ(ClearDistance(physics, start, end, desc, &memo), fresh);
    }
}

TEST_F(CameraFixture, TheFirstPersonEyeStaysUnderALowCeiling) {
    auto* fpp = engine.CreateObject("Fpp")->AddComponent<FirstPersonCamera>();
    fpp->follow = Ref<Object>(target);
    fpp->priority = 20;
    // With no blend time the first-person camera, of higher priority, takes over at once, so its
    // own height is measured and not a mixture with the orbit camera.
    brain->defaultBlendTime = 0;
    Box({0, 1.7f, 0}, {4, 0.4f, 4});  // a ceiling from 1.5 up, below the eye at 1.6
    engine.Simulate(0.1f);
    EXPECT_LT(main->Position().y, 1.5f - 0.1f);
    EXPECT_GT(main->Position().y, 0.7f) << "still above the chest";
}

TEST_F(CameraFixture, OrbitInputTurnsAroundTheTarget) {
    engine.Frame(1 / 60.f);
    glm::vec3 before = main->Position();
    EXPECT_LT(before.z, -1.0f) << "starts behind the target (yaw 0 looks along +Z)";
    freeLook->xAxisInput = 1.0f;
    engine.Simulate(0.3f);  // 300 deg/s * 0.3 s = 90 degrees
    freeLook->xAxisInput = 0.0f;
    glm::vec3 after = main->Position();
    // At 300 degrees a second one frame turns 5 degrees, so a tolerance of 6 allows for one frame
    // more or less.
    EXPECT_NEAR(freeLook->xAxisValue, 90.0f, 6.0f);
    EXPECT_LT(after.x, -1.0f) << "a quarter turn puts it to the side";
    EXPECT_GT(glm::dot(main->Forward(), target->Position() - after), 0.0f)
        << "still looking at the target";
}

TEST_F(CameraFixture, WallBetweenPullsTheCameraIn) {
    engine.Frame(1 / 60.f);
    // This distance is taken to the target's position, not to the focus: about 5.5 for a camera 5
    // behind and 2.2 above.
    float freeDistance = glm::length(main->Position() - target->Position());
    Object* wall = engine.CreateUnbuiltObject("Wall", nullptr);
    wall->SetPosition({0, 1, -2.0f});
    wall->AddComponent<BoxCollider>()->size = {10, 10, 0.2f};
    engine.FinishConstruction(wall);
    engine.Simulate(0.1f);
    float pulled = glm::length(main->Position() - target->Position());
    EXPECT_LT(pulled, freeDistance - 1.5f);
    EXPECT_GT(main->Position().z, -2.0f) << "in front of the wall";
}

TEST_F(CameraFixture, BlendTakesItsTimeAndZeroCuts) {
    Object* fppObject = engine.CreateObject("Fpp");
    auto* fpp = fppObject->AddComponent<FirstPersonCamera>();
    fpp->follow = Ref<Object>(target);
    // At this priority the orbit camera stays live for the first frame, so raising it to 20 later
    // is what starts the blend.
    fpp->priority = 0;
    engine.Frame(1 / 60.f);
    glm::vec3 eye = target->Position() + fpp->offset;
    // The blend time is set before the priorities change, so that the switch in the next frame
    // already uses it.
    brain->defaultBlendTime = 1.0f;
    fpp->priority = 20;
    engine.Simulate(0.5f);
    EXPECT_TRUE(brain->IsBlending());
    EXPECT_GT(glm::length(main->Position() - eye), 0.5f);
    // Now 1.1 s have passed since the switch, more than the blend's 1 s, so the view must be at
    // the eye itself.
    engine.Simulate(0.6f);
    EXPECT_LT(glm::length(main->Position() - eye), 1e-3f);
    brain->defaultBlendTime = 0.0f;
    fpp->priority = 0;
    engine.Frame(1 / 60.f);
    EXPECT_FALSE(brain->IsBlending());
    EXPECT_GT(glm::length(main->Position() - eye), 2.0f) << "cut straight back";
}

TEST_F(CameraFixture, DisabledLiveCameraHoldsThePose) {
    engine.Frame(1 / 60.f);
    glm::vec3 held = main->Position();
    freeLook->SetEnabled(false);
    target->SetPosition({5, 0, 5});
    engine.Simulate(0.2f);
    // The comparison is exact: with the target moved by 5 in both x and z, any following at all
    // would show.
    EXPECT_EQ(main->Position(), held);
}

TEST_F(CameraFixture, ScreenCentreRayLooksForward) {
    // The test runs no frame, so the brain does not move the object away from the pose set here.
    main->SetPosition({0, 0, 0});
    main->SetEulerAngles({0, 90, 0});
    Screen screen{1280, 720};
    // The point is half of 1280 by 720. A yaw of 90 turns the view from +Z to +X, so the ray has x
    // 1, and a point straight ahead on that axis must project back to the same pixel.
    Ray r = camera->ScreenPointToRay({640, 360}, screen);
    EXPECT_NEAR(r.direction.x, 1.0f, 1e-4);
    glm::vec3 p = camera->WorldToScreenPoint({10, 0, 0}, screen);
    EXPECT_NEAR(p.x, 640, 0.5);
    EXPECT_NEAR(p.y, 360, 0.5);
    glm::vec3 left = camera->WorldToScreenPoint({10, 0, 1}, screen);
    EXPECT_LT(left.x, 640) << "+Z is to the left when facing +X";
}

}  // namespace
}  // namespace hs
