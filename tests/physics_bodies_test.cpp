// Bodies: handles, dynamics and contact events, kinematic switch, ray casts, closest points.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <random>

#include "engine/physics/physics_world.h"

namespace hs {
namespace {

// Checks the rigid-body side of PhysicsWorld through its public calls: bodies are created from
// descriptions, stepped in fixed slices of 0.02 s, and then read back by handle, by contact event
// or by query. Most tests share a fixture whose world holds one floor, and Simulate both advances
// that world and collects the events a test counts. Ray and box queries are compared with
// hand-computed tables, with a plain loop over boxes, with RaycastAll, or with a second world
// whose cast shortcuts are off. Changes to a body go in between steps or casts, and what follows
// must reflect them. Random scenes use fixed seeds, and closing counts make sure that enough rays
// hit, or missed, for the comparison to matter.
constexpr float kStep = 0.02f;
// glm::quat's constructor takes w first, so this is the rotation that leaves everything as it is.
const glm::quat kIdentity{1, 0, 0, 0};

// googletest builds a new fixture for each test, so bodies, layer settings and the kill depth do
// not leak from one test into the next.
class BodiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Centre at -0.5 with a half height of 0.5 puts the top at y = 0 and the underside at -1;
        // the sides end at 50. Heights expected below build on this, and a BodyCount of 1 means
        // that only the floor is left.
        floor = world.CreateBody(
            {.shape = BoxShape{{50, 0.5f, 50}}, .position = {0, -0.5f, 0}, .userData = 1});
    }

    // With a half size of 0.25, a box at rest on the floor has its centre at y = 0.25, the height
    // many tests wait for.
    BodyId DynamicBox(glm::vec3 position) {
        return world.CreateBody({.shape = BoxShape{{0.25f, 0.25f, 0.25f}},
                                 .position = position,
                                 .motion = MotionType::Dynamic,
                                 .userData = 2});
    }

    // Steps for a while and gathers every collision event.
    std::vector<CollisionEvent> Simulate(float seconds) {
        std::vector<CollisionEvent> events;
        // The division can come out a hair under a whole number in float, and a bare cast would
        // then drop a step. Rounding first makes 0.2 s exactly 10 steps and 1.5 s exactly 75.
        for (int i = 0; i < static_cast<int>(std::round(seconds / kStep)); ++i) {
            world.Step(kStep);
            // Copied after each step because the world's list covers one step. If it kept growing,
            // a single impact would be gathered again on later steps and the exact count in
            // FallingBoxHitsFloorOnceAndComesToRest could not hold.
            events.insert(events.end(), world.CollisionEvents().begin(),
                          world.CollisionEvents().end());
        }
        return events;
    }

    PhysicsWorld world;
    BodyId floor;
};

TEST_F(BodiesTest, BodiesThatStartSimulatingAfterStillStepsCollide) {
    // Steps with nothing simulated skip the contact search; a body dropped in afterwards, or a
    // frozen one released, must still land on the floor and report the impact.
    BodyId frozen = DynamicBox({3, 2, 0});
    // Frozen before the first step, so no dynamic body is being simulated during the loop below.
    world.SetKinematic(frozen, true);
    BodyId sweeper = world.CreateBody(
        {.shape = BoxShape{{2, 0.2f, 0.2f}}, .position = {0, 1, 5}, .motion = MotionType::Moving});
    // The bar turns in place, 3 degrees a step up to 357. Its tips stay about 2 units from (0, 1,
    // 5), so it reaches neither the floor nor the frozen box 5 units away in z: something moves,
    // yet nothing has to be solved.
    for (int i = 0; i < 120; ++i) {
        world.SetTransform(sweeper, {0, 1, 5},
                           glm::angleAxis(glm::radians(float(i) * 3.0f), glm::vec3(0, 1, 0)));
        world.Step(kStep);
    }
    EXPECT_NEAR(world.GetTransform(frozen).position.y, 2.0f, 1e-4f);
    BodyId dropped = DynamicBox({0, 1, 0});
    world.SetKinematic(frozen, false);
    // At 9.81 units/s² the drops of 0.75 and 1.75 units take about 0.4 and 0.6 s, so 1.5 s leaves
    // both boxes time to settle.
    std::vector<CollisionEvent> events = Simulate(1.5f);
    EXPECT_NEAR(world.GetTransform(dropped).position.y, 0.25f, 0.02f);
    EXPECT_NEAR(world.GetTransform(frozen).position.y, 0.25f, 0.02f);
    // One impact for each box is the minimum; a small extra contact while settling is allowed.
    EXPECT_GE(events.size(), 2u);
}

TEST_F(BodiesTest, StaticsAddedMovedOrRemovedDuringTheFallAreMet) {
    // Statics go straight to the broadphase's tree of still proxies; boxes already falling must
    // land on a platform added, moved or removed under them between steps.
    BodyId onAdded = DynamicBox({10, 6, 0});
    BodyId onMoved = DynamicBox({20, 6, 0});
    BodyId onRemoved = DynamicBox({30, 6, 0});
    // Takes the height of the upper face rather than the centre: top = 2 gives a centre of 1.9
    // with a half height of 0.1, and a box resting on it ends at 2.25.
    auto platform = [&](float x, float top) {
        return world.CreateBody({.shape = BoxShape{{1, 0.1f, 1}}, .position = {x, top - 0.1f, 0}});
    };
    BodyId moved = platform(20, 2);
    BodyId removed = platform(30, 2);
    // Ten steps let the world take in the falling boxes and the first two platforms. The boxes
    // have dropped only about 0.2 units by then, so they are still far above the changes made
    // next.
    Simulate(0.2f);
    platform(10, 2);
    // A centre of 2.9 puts the top at 3.0, hence the expected rest height of 3.25 instead of the
    // 2.25 of the old place.
    world.SetTransform(moved, {20, 2.9f, 0}, kIdentity);
    // With nothing left under it, the third box has to go on down to the floor at 0.25; stopping
    // at 2.25 would mean the destroyed platform still collides.
    world.DestroyBody(removed);
    Simulate(2.0f);
    EXPECT_NEAR(world.GetTransform(onAdded).position.y, 2.25f, 0.02f);
    EXPECT_NEAR(world.GetTransform(onMoved).position.y, 3.25f, 0.02f);
    EXPECT_NEAR(world.GetTransform(onRemoved).position.y, 0.25f, 0.02f);
}

TEST_F(BodiesTest, StaleHandlesAreInvalidAndIgnored) {
    BodyId box = DynamicBox({0, 2, 0});
    EXPECT_TRUE(world.IsValid(box));
    EXPECT_FALSE(world.IsValid(BodyId{}));
    world.DestroyBody(box);
    EXPECT_FALSE(world.IsValid(box));
    world.DestroyBody(box);  // twice is harmless
    // Calls through a dead handle must do nothing at all. The checks after them would show a body
    // brought back, or the old user data of 2 still being readable.
    world.SetTransform(box, {1, 1, 1}, kIdentity);
    world.AddImpulse(box, {0, 10, 0});
    EXPECT_EQ(world.GetUserData(box), 0u);
    EXPECT_EQ(world.BodyCount(), 1u);

    BodyId reused = DynamicBox({0, 2, 0});
    EXPECT_EQ(reused.index, box.index);  // the slot is reused under a new generation
    EXPECT_FALSE(world.IsValid(box));
    EXPECT_TRUE(world.IsValid(reused));
    // The old handle names the same slot as the new box, and only the generation tells them apart.
    // If that were not compared, this call would destroy a body that belongs to someone else.
    world.DestroyBody(box);
    EXPECT_TRUE(world.IsValid(reused));
}

TEST_F(BodiesTest, BadShapesAreRefusedWithAReason) {
    struct Case {
        // The reason is matched as a substring, so the wording around it may change as long as the
        // telling part stays.
        Shape shape;
        const char* problem;
    };
    // One fault per row: a hull without points, two indices where triangles need three, an index
    // of 3 when the vertices run from 0 to 2, and a NaN coordinate.
    std::vector<Case> cases = {
        {ConvexHullShape{}, "at least one point"},
        {TriangleMeshShape{{{0, 0, 0}, {1, 0, 0}}, {0, 1}}, "multiple of 3"},
        {TriangleMeshShape{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3}}, "index 2 is 3"},
        {TriangleMeshShape{{{0, 0, 0}, {1, NAN, 0}, {0, 0, 1}}, {0, 1, 2}}, "finite"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(ValidateShape(c.shape).find(c.problem), std::string::npos)
            << ValidateShape(c.shape);
        // Creation with a refused shape still returns a handle, but an invalid one. Using it right
        // away must be harmless, and no body may be left behind, which the final count confirms.
        BodyId id = world.CreateBody({.shape = c.shape});
        EXPECT_FALSE(world.IsValid(id));
        world.SetEnabled(id, false);
    }
    EXPECT_EQ(ValidateShape(BoxShape{}), "");
    EXPECT_EQ(world.BodyCount(), 1u);
}

TEST_F(BodiesTest, FallingBoxHitsFloorOnceAndComesToRest) {
    BodyId box = DynamicBox({0, 3, 0});
    std::vector<CollisionEvent> events = Simulate(4.0f);
    // Exactly one event over 200 steps: lying on the floor is one lasting contact, not a new hit
    // each step. This has to stop the test on failure, since events[0] is read next.
    ASSERT_EQ(events.size(), 1u);
    const CollisionEvent& hit = events[0];
    EXPECT_EQ(hit.a.body, box);
    EXPECT_EQ(hit.b.body, floor);
    EXPECT_EQ(hit.b.userData, 1u);
    // Fell about 2.75 units: sqrt(2 g h) = 7.3 units/s.
    EXPECT_NEAR(hit.impactSpeed, 7.3f, 0.4f);
    // With the box as a and the floor as b, the normal points up, from b towards a.
    EXPECT_GT(hit.normal.y, 0.99f);
    EXPECT_NEAR(world.GetTransform(box).position.y, 0.25f, 0.01f);
    EXPECT_LT(glm::length(world.GetLinearVelocity(box)), 0.01f);
    EXPECT_TRUE(world.IsSleeping(box));
    EXPECT_TRUE(world.TriggerEvents().empty());
}

// A piece that falls off the world is put away at the kill depth instead of falling (and being
// simulated) for ever; released again, it falls as before.
TEST_F(BodiesTest, BodyFallingOffTheWorldIsPutAwayAtTheKillDepth) {
    world.SetKillDepth(-20.0f);
    BodyId box = DynamicBox({80, 3, 0});  // beside the floor
    // Falling 23 units to the kill depth takes a little over 2 s and ends near 21 units/s, or
    // about 0.42 units a step. The body is therefore caught less than one step's travel under -20,
    // and the -22 below leaves ample margin.
    Simulate(10.0f);
    EXPECT_TRUE(world.IsKinematic(box));
    float y = world.GetTransform(box).position.y;
    EXPECT_LT(y, -20.0f);
    EXPECT_GT(y, -22.0f);
    Simulate(1.0f);
    // Compared exactly, because a body put away must not drift at all.
    EXPECT_EQ(world.GetTransform(box).position.y, y);

    // Put back up (as a body part is on the next life) and released, it falls again.
    world.SetTransform(box, {80, 3, 0}, kIdentity);
    world.SetKinematic(box, false);
    Simulate(0.5f);
    EXPECT_FALSE(world.IsKinematic(box));
    EXPECT_LT(world.GetTransform(box).position.y, 3.0f);
}

// The box test that spares the camera its rays: bodies on the mask's layers whose bounds reach the
// box count, triggers only when asked, characters never.
TEST_F(BodiesTest, AnyBodyNearSeesBoundsOnTheMaskAndLeavesCharactersOut) {
    // The layer 3 box spans x 39 to 41. The trigger and the character stand past the floor's edge
    // at x = 50, so in their rows the floor cannot be what answers a query over all layers.
    world.CreateBody({.shape = BoxShape{{1, 1, 1}}, .position = {40, 1, 0}, .layer = 3});
    world.CreateBody({.shape = BoxShape{{1, 1, 1}}, .position = {60, 1, 0}, .isTrigger = true});
    world.CreateCharacter({.position = {80, 0, 0}});
    const struct {
        const char* name;
        glm::vec3 lo, hi;
        uint32_t mask;
        QueryTriggers triggers;
        bool near;
    } rows[] = {
        {"the floor", {0, -0.2f, 0}, {1, 0.2f, 1}, kAllLayers, QueryTriggers::Ignore, true},
        {"empty air", {0, 3, 0}, {1, 4, 1}, kAllLayers, QueryTriggers::Ignore, false},
        {"a box on its layer",
         {40.5f, 1.5f, 0},
         {41.5f, 2.5f, 1},
         1u << 3,
         QueryTriggers::Ignore,
         true},
        {"a box off the mask",
         {40.5f, 1.5f, 0},
         {41.5f, 2.5f, 1},
         1u << 2,
         QueryTriggers::Ignore,
         false},
        {"a trigger, ignored", {59, 1, 0}, {61, 2, 1}, kAllLayers, QueryTriggers::Ignore, false},
        {"a trigger, asked for", {59, 1, 0}, {61, 2, 1}, kAllLayers, QueryTriggers::Collide, true},
        {"a character",
         {79.5f, 0.5f, -0.5f},
         {80.5f, 1.5f, 0.5f},
         kAllLayers,
         QueryTriggers::Collide,
         false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(world.AnyBodyNear(r.lo, r.hi, r.mask, r.triggers), r.near) << r.name;
}

TEST_F(BodiesTest, BouncingBallReportsEachNewContact) {
    // Restitution multiplies, so the pad is fully elastic.
    world.CreateBody(
        {.shape = BoxShape{{1, 0.5f, 1}}, .position = {20, 0.5f, 0}, .restitution = 1.0f});
    // The combined restitution is 1.0 * 0.8 = 0.8. From 4 down to 1.25 the ball lands at about 7.3
    // units/s and leaves at about 5.9, so the second impact, around 2 s in, must be weaker than
    // the first.
    world.CreateBody({.shape = SphereShape{0.25f},
                      .position = {20, 4, 0},
                      .motion = MotionType::Dynamic,
                      .restitution = 0.8f});
    std::vector<CollisionEvent> events = Simulate(3.0f);
    ASSERT_GE(events.size(), 2u);
    EXPECT_GT(events[0].impactSpeed, events[1].impactSpeed);
}

TEST_F(BodiesTest, KinematicSwitchFreezesAndFrees) {
    BodyId box = DynamicBox({0, 5, 0});
    // Gives the box some falling speed first, so the freeze has motion to stop.
    Simulate(0.2f);
    world.SetKinematic(box, true);
    EXPECT_TRUE(world.IsKinematic(box));
    float frozenAt = world.GetTransform(box).position.y;
    Simulate(1.0f);
    EXPECT_FLOAT_EQ(world.GetTransform(box).position.y, frozenAt);

    // While frozen it can be put back to a pose, and it still blocks others.
    world.SetTransform(box, {0, 4, 0}, kIdentity);
    BodyId other = DynamicBox({0, 5, 0});
    Simulate(1.0f);
    // The frozen box at y = 4 has its top at 4.25, so the one dropped on it rests with its centre
    // at 4.5.
    EXPECT_NEAR(world.GetTransform(other).position.y, 4.5f, 0.02f);

    world.SetKinematic(box, false);
    EXPECT_FALSE(world.IsKinematic(box));
    // Neither the speed from before the freeze nor the jump made by SetTransform is carried over;
    // the box starts from rest when released.
    EXPECT_EQ(world.GetLinearVelocity(box), glm::vec3(0.0f));
    Simulate(2.0f);
    EXPECT_NEAR(world.GetTransform(box).position.y, 0.25f, 0.02f);
}

TEST_F(BodiesTest, ImpulseAndVelocityMoveDynamicBodiesOnly) {
    BodyId box = DynamicBox({0, 0.25f, 0});
    BodyId wall = world.CreateBody({.shape = BoxShape{}, .position = {5, 0.5f, 0}});
    world.AddImpulse(box, {0, 5, 0});  // mass 1: 5 units/s up
    EXPECT_NEAR(world.GetLinearVelocity(box).y, 5.0f, 1e-4f);
    // A static body takes no velocity and no impulse. The exact position compare at the end would
    // catch even a tiny shift.
    world.SetLinearVelocity(wall, {1, 0, 0});
    world.AddImpulse(wall, {1, 0, 0});
    Simulate(0.2f);
    EXPECT_GT(world.GetTransform(box).position.y, 0.5f);
    EXPECT_EQ(world.GetTransform(wall).position, glm::vec3(5, 0.5f, 0));
}

TEST_F(BodiesTest, MovingBodyPushesDynamicBodies) {
    BodyId pusher = world.CreateBody({.shape = BoxShape{{0.5f, 0.5f, 2}},
                                      .position = {-2, 0.5f, 0},
                                      .motion = MotionType::Moving});
    BodyId box = DynamicBox({0, 0.25f, 0});
    for (int i = 1; i <= 50; ++i) {
        // The pusher is driven by poses alone, and its velocity comes from the distance covered:
        // 0.06 units in 0.02 s is the 3 units/s checked below. Its front face ends at x = 1.5, so
        // the box must have been carried along from 0.
        world.SetTransform(pusher, {-2 + i * 0.06f, 0.5f, 0}, kIdentity);
        world.Step(kStep);
    }
    EXPECT_NEAR(world.GetLinearVelocity(pusher).x, 3.0f, 0.01f);
    EXPECT_GT(world.GetTransform(box).position.x, 1.2f);
}

TEST_F(BodiesTest, LayerMatrixLetsBodiesPassThrough) {
    BodyId ghost = world.CreateBody({.shape = SphereShape{0.25f},
                                     .position = {0, 1, 0},
                                     .motion = MotionType::Dynamic,
                                     .layer = 6});
    // Set as (0, 6) and read back as (6, 0), because the order of the two layers must not matter.
    world.SetLayersCollide(0, 6, false);
    EXPECT_FALSE(world.LayersCollide(6, 0));
    EXPECT_TRUE(Simulate(1.0f).empty());
    // One second of free fall from y = 1 ends near -3.9, well past the floor's underside at -1.
    EXPECT_LT(world.GetTransform(ghost).position.y, -1.0f);
}

TEST_F(BodiesTest, DisabledBodyNeitherBlocksNorIsHit) {
    BodyId box = DynamicBox({0, 0.25f, 0});
    Simulate(0.5f);
    world.SetEnabled(floor, false);
    EXPECT_FALSE(world.Raycast({0, -0.5f, 3}, {0, -1, 0}, 10));
    Simulate(0.5f);
    // Half a second of free fall is about 1.2 units, so a box that was resting at 0.25 should now
    // be near -1. Staying put would mean it still leans on the disabled floor.
    EXPECT_LT(world.GetTransform(box).position.y, -0.5f);
    world.SetEnabled(floor, true);
    // The ray runs at z = 3, clear of the fallen box at z = 0, so a hit can only be the floor back
    // in service.
    EXPECT_TRUE(world.Raycast({0, 5, 3}, {0, -1, 0}, 10));
}

struct RayCase {
    const char* name;
    uint32_t mask;
    QueryTriggers triggers;
    float expectedDistance;  // negative: no hit
};

TEST_F(BodiesTest, RaycastRespectsLayerMaskAndTriggerOption) {
    // Along +x from the origin: a trigger (layer 1) at 2, walls on layers 2 and 3 at 4 and 6.
    world.SetEnabled(floor, false);
    // Near faces are the centre minus 0.5: 2.5, 4.5 and 6.5 give the distances 2, 4 and 6 in the
    // table.
    world.CreateBody(
        {.shape = BoxShape{{0.5f, 1, 1}}, .position = {2.5f, 0, 0}, .isTrigger = true, .layer = 1});
    world.CreateBody({.shape = BoxShape{{0.5f, 1, 1}}, .position = {4.5f, 0, 0}, .layer = 2});
    world.CreateBody({.shape = BoxShape{{0.5f, 1, 1}}, .position = {6.5f, 0, 0}, .layer = 3});
    const RayCase cases[] = {
        {"all layers", kAllLayers, QueryTriggers::Ignore, 4},
        {"all layers with triggers", kAllLayers, QueryTriggers::Collide, 2},
        {"trigger layer only", 1u << 1, QueryTriggers::Collide, 2},
        {"trigger layer, triggers ignored", 1u << 1, QueryTriggers::Ignore, -1},
        {"far wall only", 1u << 3, QueryTriggers::Collide, 6},
        {"no layers", 0, QueryTriggers::Collide, -1},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The direction is 3 long on purpose. Distances and the limit of 20 are in world units,
        // not multiples of the direction, so the wall must come back as 4 and not as 1.33.
        auto hit = world.Raycast({0, 0, 0}, {3, 0, 0}, 20, c.mask, c.triggers);
        if (c.expectedDistance < 0) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, c.expectedDistance, 1e-3f);
        EXPECT_NEAR(hit->point.x, c.expectedDistance, 1e-3f);
        EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
    }
    // The limit ends just before the wall at 4. The trigger at 2 lies within reach, so this also
    // holds the default option to ignoring triggers.
    EXPECT_FALSE(world.Raycast({0, 0, 0}, {1, 0, 0}, 3.9f));

    std::vector<RayHit> all =
        world.RaycastAll({0, 0, 0}, {1, 0, 0}, 20, kAllLayers, QueryTriggers::Collide);
    // RaycastAll returns hits nearest first, here 2, 4 and 6; firstOfAll further down relies on
    // that order.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_NEAR(all[0].distance, 2, 1e-3f);
    EXPECT_NEAR(all[2].distance, 6, 1e-3f);
}

// Reference slab test for an axis-aligned box; negative when missed.
float SlabDistance(glm::vec3 o, glm::vec3 d, glm::vec3 lo, glm::vec3 hi) {
    float t0 = 0, t1 = 1e9f;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, and dividing would give
        // infinity or NaN. It misses if it starts outside the pair; otherwise this axis sets no
        // limit.
        if (std::abs(d[i]) < 1e-9f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return -1;
            continue;
        }
        // Distances to the two faces of this axis. The ray is inside the box from the latest entry
        // t0 to the earliest exit t1: along +x from the origin, faces at 4 and 5 give t0 = 4 and
        // t1 = 5, so the answer is 4.
        float a = (lo[i] - o[i]) / d[i], b = (hi[i] - o[i]) / d[i];
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
    }
    // t0 stays 0 when the ray starts inside the box, and that counts as a miss, just as Raycast
    // does not hit a collider it starts in.
    return t0 <= t1 && t0 > 0 ? t0 : -1;
}

TEST_F(BodiesTest, RaycastAgreesWithBruteForceWhileTheLevelChanges) {
    // Boxes of mixed sizes (a few wider than the acceleration grid's cells), then some added,
    // moved and disabled after the first casts, checked against a plain loop over all boxes.
    world.SetEnabled(floor, false);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-60, 60), size(0.2f, 2.0f), height(-3, 3);
    struct Box {
        BodyId id;
        glm::vec3 center, half;
        bool enabled = true;
    };
    std::vector<Box> boxes;
    // Scale stretches only the x half size, which reaches up to 40 at a scale of 20. The list
    // keeps its own centre and size for the plain loop, so later changes must be made both there
    // and in the world.
    auto add = [&](float scale) {
        glm::vec3 half(size(random) * scale, size(random), size(random));
        glm::vec3 center(place(random), height(random), place(random));
        boxes.push_back(
            {world.CreateBody({.shape = BoxShape{half}, .position = center}), center, half});
    };
    for (int i = 0; i < 1500; ++i) add(i % 100 == 0 ? 20.0f : 1.0f);
    auto check = [&](int rays) {
        for (int i = 0; i < rays; ++i) {
            glm::vec3 origin(place(random), height(random), place(random));
            glm::vec3 dir = glm::normalize(glm::vec3(place(random), height(random), place(random)));
            // Long rays cross the whole 120-unit level, while short ones may end before the first
            // box, so the length limit is tested as well.
            float length = i % 2 ? 15.0f : 500.0f;
            float expected = -1;
            for (const Box& box : boxes) {
                if (!box.enabled) continue;
                float t = SlabDistance(origin, dir, box.center - box.half, box.center + box.half);
                if (t > 0 && t <= length && (expected < 0 || t < expected)) expected = t;
            }
            auto hit = world.Raycast(origin, dir, length);
            ASSERT_EQ(hit.has_value(), expected > 0) << "ray " << i;
            if (hit) {
                ASSERT_NEAR(hit->distance, expected, 1e-3f) << "ray " << i;
            }
        }
    };
    check(300);
    for (int i = 0; i < 40; ++i) add(1.0f);
    // Moves 40 of the first boxes after casts have already been made; an answer based on their old
    // places would disagree with the plain loop.
    for (int i = 0; i < 200; i += 5) {
        boxes[i].center += glm::vec3(3, 0, -2);
        world.SetTransform(boxes[i].id, boxes[i].center, kIdentity);
    }
    for (int i = 1; i < 200; i += 7) {
        boxes[i].enabled = false;
        world.SetEnabled(boxes[i].id, false);
    }
    check(300);
    for (int i = 0; i < 400; ++i) add(1.0f);  // enough to rebuild
    check(300);
}

TEST_F(BodiesTest, FirstHitCastsTakeWhatRaycastAllWouldHaveTaken) {
    // Statics, moving bodies, triggers and a character scattered around; whatever the filter
    // refuses, RaycastFirst and RaycastFirstEach (bundles of nearby rays, as a camera casts, and
    // one long bundle) must name the hit that RaycastAll's first accepted one is.
    world.SetEnabled(floor, false);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> place(-20, 20), size(0.2f, 2.0f), jitter(-1, 1);
    // User data doubles as an identity the filters can test. Every ninth body is moving and every
    // fifth a trigger, and heights are squeezed to a fifth so that the rays meet many bodies.
    for (uint64_t i = 1; i <= 400; ++i)
        world.CreateBody({.shape = BoxShape{{size(random), size(random), size(random)}},
                          .position = {place(random), place(random) * 0.2f, place(random)},
                          .motion = i % 9 == 0 ? MotionType::Moving : MotionType::Static,
                          .isTrigger = i % 5 == 0,
                          .userData = i});
    world.CreateBody({.shape = SphereShape{1.0f}, .position = {3, 0, 3}, .userData = 500});
    world.CreateCharacter({.userData = 1000, .position = {0, 0, 0}});
    const struct {
        const char* name;
        std::function<bool(const ColliderRef&)> accept;
    } filters[] = {
        {"everything", [](const ColliderRef&) { return true; }},
        {"odd ones", [](const ColliderRef& r) { return r.userData % 2 == 1; }},
        {"no character, one in seven",
         [](const ColliderRef& r) { return r.userData != 1000 && r.userData % 7 == 0; }},
        {"nothing", [](const ColliderRef&) { return false; }},
    };
    // The reference answer: walk the sorted hits of RaycastAll and take the first one the filter
    // accepts, or none.
    auto firstOfAll = [&](const RayCast& c, const auto& accept) -> std::optional<RayHit> {
        for (const RayHit& hit : world.RaycastAll(c.ray.origin, c.ray.direction, c.maxDistance,
                                                  kAllLayers, QueryTriggers::Collide))
            if (accept(hit.collider)) return hit;
        return std::nullopt;
    };
    int hits = 0;
    // Lives outside the loops so that it still holds earlier answers. A ray without a hit must
    // clear its own entry, or the old hit would pass for a new one.
    std::vector<std::optional<RayHit>> reused;
    for (const auto& f : filters) {
        SCOPED_TRACE(f.name);
        for (int bundle = 0; bundle < 40; ++bundle) {
            glm::vec3 origin(place(random), place(random) * 0.2f, place(random));
            glm::vec3 dir(place(random), place(random), place(random));
            // The first bundle has 20 rays of 80 units, long enough to cross the scene; the others
            // have 10 short ones.
            float length = bundle == 0 ? 80.0f : 8.0f;
            std::vector<RayCast> rays;
            for (int i = 0; i < (bundle == 0 ? 20 : 10); ++i)
                rays.push_back({{origin + glm::vec3(jitter(random), jitter(random), jitter(random)),
                                 dir + glm::vec3(jitter(random), 0, jitter(random))},
                                length});
            rays.push_back({{origin, glm::vec3(0.0f)}, length});  // no direction: no hit
            std::vector<std::optional<RayHit>> each =
                world.RaycastFirstEach(rays, kAllLayers, QueryTriggers::Collide, f.accept);
            ASSERT_EQ(each.size(), rays.size());
            // Into a buffer still holding the last bundle's answers: each ray's own, or none.
            reused.resize(rays.size());
            world.RaycastFirstEach(rays, kAllLayers, QueryTriggers::Collide, f.accept, reused);
            for (size_t i = 0; i < rays.size(); ++i) {
                const RayCast& c = rays[i];
                std::optional<RayHit> expected = firstOfAll(c, f.accept);
                std::optional<RayHit> first =
                    world.RaycastFirst(c.ray.origin, c.ray.direction, c.maxDistance, kAllLayers,
                                       QueryTriggers::Collide, f.accept);
                ASSERT_EQ(first.has_value(), expected.has_value()) << bundle << "/" << i;
                ASSERT_EQ(each[i].has_value(), expected.has_value()) << bundle << "/" << i;
                ASSERT_EQ(reused[i].has_value(), expected.has_value()) << bundle << "/" << i;
                if (!expected) continue;
                ++hits;
                // Equality without tolerance: the three calls must name the very same hit, not one
                // close to it.
                EXPECT_EQ(first->distance, expected->distance) << bundle << "/" << i;
                EXPECT_EQ(each[i]->distance, expected->distance) << bundle << "/" << i;
                EXPECT_EQ(reused[i]->distance, expected->distance) << bundle << "/" << i;
                EXPECT_TRUE(f.accept(each[i]->collider));
            }
        }
    }
    // Each filter sees 21 + 39 * 11 = 450 rays, 1800 in all, and the one that accepts nothing adds
    // no hits.
    EXPECT_GT(hits, 300);  // the scene is dense enough to mean something
}

TEST(CastShortcuts, RaysPastConvexHullsFindWhatBulletAloneFinds) {
    // Ramps and random point clouds, turned every way; rays aimed near each hull, grazing it
    // and passing just over its slopes. A world with the pretests and one without must give
    // the same answers to the bit.
    std::mt19937 random(23);
    std::uniform_real_distribution<float> unit(-1, 1), size(0.3f, 4.0f);
    PhysicsWorld with, without;
    // The only difference between the two worlds; both receive the same bodies in the same order,
    // so differing answers point at the shortcuts.
    without.SetCastShortcuts(false);
    struct Hull {
        glm::vec3 center;
        float reach;
    };
    std::vector<Hull> hulls;
    for (uint64_t i = 1; i <= 60; ++i) {
        std::vector<glm::vec3> points;
        glm::vec3 scale(size(random), size(random), size(random));
        if (i % 3 == 0) {
            // Six corners of a wedge whose top edge lies at +z, so its slope rises along z.
            for (glm::vec3 p : {glm::vec3(-1, -1, -1),
                                {1, -1, -1},
                                {-1, -1, 1},
                                {1, -1, 1},
                                {-1, 1, 1},
                                {1, 1, 1}})
                points.push_back(p * scale * 0.5f);
        } else {
            // 4 to 40 points: hulls over 32 points are left to Bullet alone.
            int count = 4 + static_cast<int>(i * 7 % 37);
            for (int k = 0; k < count; ++k)
                points.push_back(glm::vec3(unit(random), unit(random), unit(random)) * scale);
        }
        glm::vec3 center(unit(random) * 30, unit(random) * 5, unit(random) * 30);
        glm::quat rotation = glm::normalize(
            i % 2 ? glm::quat(1, 0, 0, 0)
                  : glm::quat(unit(random), unit(random), unit(random), unit(random)));
        for (PhysicsWorld* w : {&with, &without})
            w->CreateBody({.shape = ConvexHullShape{points},
                           .position = center,
                           .rotation = rotation,
                           .userData = i});
        // No point lies farther from the centre than the length of scale. The extra fifth lets
        // targets fall outside the hull too, which yields near misses.
        hulls.push_back({center, glm::length(scale) * 1.2f});
    }
    int hits = 0, misses = 0;
    for (int i = 0; i < 6000; ++i) {
        const Hull& h = hulls[static_cast<size_t>(i) % hulls.size()];
        glm::vec3 target = h.center + glm::vec3(unit(random), unit(random), unit(random)) * h.reach;
        glm::vec3 origin = target + glm::vec3(unit(random), unit(random), unit(random)) * 12.0f;
        glm::vec3 dir = target - origin;
        // The origin is at most 12 * sqrt(3), about 20.8 units, from the target, so 25 carries the
        // ray past it. Every fourth ray stops at 90 percent of the way instead, to test limits
        // that end near the hull.
        float length = i % 4 ? 25.0f : glm::length(dir) * 0.9f;
        auto a = with.Raycast(origin, dir, length);
        auto b = without.Raycast(origin, dir, length);
        ASSERT_EQ(a.has_value(), b.has_value()) << "ray " << i;
        if (!a) {
            ++misses;
            continue;
        }
        ++hits;
        EXPECT_EQ(a->distance, b->distance) << "ray " << i;
        EXPECT_EQ(a->normal, b->normal) << "ray " << i;
        EXPECT_EQ(a->point, b->point) << "ray " << i;
        EXPECT_EQ(a->collider.userData, b->collider.userData) << "ray " << i;
        // The full list is compared as well, since it could gain or lose a farther hull while the
        // nearest hit still agrees.
        auto all = with.RaycastAll(origin, dir, length);
        auto allWithout = without.RaycastAll(origin, dir, length);
        ASSERT_EQ(all.size(), allWithout.size()) << "ray " << i;
        for (size_t k = 0; k < all.size(); ++k)
            EXPECT_EQ(all[k].distance, allWithout[k].distance) << "ray " << i << "/" << k;
    }
    // Both kinds in numbers: the scene means something either way.
    EXPECT_GT(hits, 1500);
    EXPECT_GT(misses, 1500);
}

TEST_F(BodiesTest, RaysMeetCapsulesOnTheirSidesAndCaps) {
    // Radius 0.5, 2 tall (straight part y = -0.5..0.5), at (0, 5, 0); a second one lies along x.
    world.SetEnabled(floor, false);
    world.CreateBody({.shape = CapsuleShape{0.5f, 2.0f}, .position = {0, 5, 0}});
    world.CreateBody({.shape = CapsuleShape{0.5f, 2.0f},
                      .position = {0, 5, 20},
                      .rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1))});
    struct Case {
        const char* name;
        glm::vec3 origin, dir;
        float distance;  // negative: no hit
        glm::vec3 normal;
    };
    // The off-centre row by numbers: the upper sphere sits at y = 5.5, so a ray at 5.8 passes 0.3
    // above its centre. Half the chord is sqrt(0.25 - 0.09) = 0.4, which puts the hit at x = -0.4,
    // 4.6 from the start, with the normal (-0.4, 0.3) / 0.5 = (-0.8, 0.6).
    const Case cases[] = {
        {"side", {-5, 5, 0}, {1, 0, 0}, 4.5f, {-1, 0, 0}},
        {"top cap", {0, 10, 0}, {0, -1, 0}, 4.0f, {0, 1, 0}},
        {"upper sphere off centre", {-5, 5.8f, 0}, {1, 0, 0}, 4.6f, {-0.8f, 0.6f, 0}},
        {"passes over", {-5, 6.1f, 0}, {1, 0, 0}, -1, {}},
        {"too short", {-5, 5, 0}, {1, 0, 0}, -2, {}},
        {"starts inside", {0, 5.2f, 0}, {1, 0, 0}, -1, {}},
        {"lying capsule from above", {0.3f, 10, 20}, {0, -1, 0}, 4.5f, {0, 1, 0}},
        {"lying capsule, end sphere", {0.8f, 10, 20}, {0, -1, 0}, 4.6f, {0.6f, 0.8f, 0}},
        {"lying capsule tip", {5, 5, 20}, {-1, 0, 0}, 4.0f, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A distance of -2 marks the row whose ray is cut to 4, short of the side at 4.5; the
        // other misses fail for their geometry with the full 10.
        auto hit = world.Raycast(c.origin, c.dir, c.distance == -2 ? 4.0f : 10.0f);
        if (c.distance < 0) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0.0f, 1e-3f);
    }
}

TEST_F(BodiesTest, RayStartingInsideAColliderDoesNotHitIt) {
    // A water probe that starts under the surface must miss the volume and see the floor.
    world.CreateBody({.shape = BoxShape{{2, 1, 2}}, .position = {0, 1, 0}, .isTrigger = true});
    // The volume spans y = 0 to 2 and triggers are asked for, so only the start at 1.5 inside it
    // keeps the volume from being hit.
    auto hit = world.Raycast({0, 1.5f, 0}, {0, -1, 0}, 5, kAllLayers, QueryTriggers::Collide);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.body, floor);
    EXPECT_NEAR(hit->distance, 1.5f, 1e-3f);
    // The index order 0, 2, 1 makes the triangle's normal point up. That is why the ray from above
    // meets it at 5 - 3 = 2 and the one from below passes through.
    auto mesh = world.CreateBody(
        {.shape = TriangleMeshShape{{{-1, 3, -1}, {1, 3, -1}, {0, 3, 1}}, {0, 2, 1}},
         .position = {0, 0, 0}});
    ASSERT_TRUE(world.IsValid(mesh));
    auto down = world.Raycast({0, 5, 0}, {0, -1, 0}, 10);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->collider.body, mesh);
    EXPECT_NEAR(down->distance, 2.0f, 1e-3f);
    auto up = world.Raycast({0, 2, 0}, {0, 1, 0}, 10);  // its back face is not hit
    EXPECT_FALSE(up);
}

struct ClosestCase {
    const char* name;
    Shape shape;
    glm::quat rotation;
    // Query and expected point are offsets from the body's position along the world axes; the
    // rotation applies to the shape only.
    glm::vec3 query;
    glm::vec3 expected;
};

TEST_F(BodiesTest, ClosestPointOnEachShape) {
    // A quarter turn about z lays the box's half height of 2 along x, so the nearest point moves
    // from 1 to 2.
    glm::quat turned = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    std::vector<glm::vec3> cube;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) cube.push_back({x, y, z});
    // Points inside a solid come back unchanged. A capsule's height includes its caps: 3 tall with
    // radius 0.5 has a straight part up to 1 and its tip at 1.5.
    const ClosestCase cases[] = {
        {"box face", BoxShape{{1, 2, 3}}, kIdentity, {5, 0, 0}, {1, 0, 0}},
        {"box corner", BoxShape{{1, 2, 3}}, kIdentity, {5, 5, 5}, {1, 2, 3}},
        {"inside box", BoxShape{{1, 2, 3}}, kIdentity, {0.5f, 1, -2}, {0.5f, 1, -2}},
        {"turned box", BoxShape{{1, 2, 3}}, turned, {5, 0, 0}, {2, 0, 0}},
        {"sphere", SphereShape{2}, kIdentity, {0, 0, 10}, {0, 0, 2}},
        {"inside sphere", SphereShape{2}, kIdentity, {0.5f, 0, 0}, {0.5f, 0, 0}},
        {"capsule side", CapsuleShape{0.5f, 3}, kIdentity, {4, 0.5f, 0}, {0.5f, 0.5f, 0}},
        {"capsule cap", CapsuleShape{0.5f, 3}, kIdentity, {0, 9, 0}, {0, 1.5f, 0}},
        {"hull face", ConvexHullShape{cube}, kIdentity, {0, 4, 0}, {0, 1, 0}},
        {"inside hull", ConvexHullShape{cube}, kIdentity, {0.2f, 0, 0}, {0.2f, 0, 0}},
        {"cylinder side", CylinderShape{1, 2}, kIdentity, {3, 0, 0}, {1, 0, 0}},
        {"mesh edge",
         TriangleMeshShape{{{0, 0, 0}, {2, 0, 0}, {0, 0, 2}}, {0, 1, 2}},
         kIdentity,
         {-3, 1, 1},
         {0, 0, 1}},
    };
    // Away from the world origin, so an answer left in the body's own space would be off by this
    // much.
    glm::vec3 origin(10, 5, 10);
    for (const ClosestCase& c : cases) {
        SCOPED_TRACE(c.name);
        BodyId body =
            world.CreateBody({.shape = c.shape, .position = origin, .rotation = c.rotation});
        glm::vec3 closest = world.ClosestPoint(body, origin + c.query);
        // Hulls and cylinders are allowed 0.02 of error, the other shapes only 1e-4.
        float tolerance = std::holds_alternative<ConvexHullShape>(c.shape) ||
                                  std::holds_alternative<CylinderShape>(c.shape)
                              ? 0.02f
                              : 1e-4f;
        EXPECT_NEAR(closest.x, origin.x + c.expected.x, tolerance);
        EXPECT_NEAR(closest.y, origin.y + c.expected.y, tolerance);
        EXPECT_NEAR(closest.z, origin.z + c.expected.z, tolerance);
        world.DestroyBody(body);
    }
    // With an invalid handle the query point itself comes back, so a caller sees a distance of
    // zero.
    EXPECT_EQ(world.ClosestPoint(BodyId{}, {1, 2, 3}), glm::vec3(1, 2, 3));
}

TEST_F(BodiesTest, DebugDrawColoursByKind) {
    world.CreateBody({.shape = SphereShape{}, .position = {0, 3, 0}, .isTrigger = true});
    world.CreateCharacter({.position = {3, 0, 0}});
    BodyId hidden = DynamicBox({0, 5, 0});
    world.SetEnabled(hidden, false);
    int lines = 0, triggerLines = 0, characterLines = 0, dynamicLines = 0;
    world.DebugDraw([&](glm::vec3, glm::vec3, glm::vec3 color) {
        ++lines;
        if (color == glm::vec3(1.0f, 0.9f, 0.2f)) ++triggerLines;
        if (color == glm::vec3(0.2f, 0.9f, 0.9f)) ++characterLines;
        // Full green with little red singles out dynamic bodies: the trigger colour has red at 1
        // and the character colour has green at 0.9. The only dynamic body is disabled, so the
        // count must stay at zero.
        if (color.g == 1.0f && color.r < 0.5f) ++dynamicLines;
    });
    EXPECT_GT(triggerLines, 0);
    EXPECT_GT(characterLines, 0);
    EXPECT_EQ(dynamicLines, 0);
    // The surplus has to come from the floor, which is drawn in neither of the two colours.
    EXPECT_GT(lines, triggerLines + characterLines);
}

}  // namespace
}  // namespace hs
