// Statics moved far from every character keep their broadphase bounds out of date until a query
// or step could reach them. Two worlds built alike, one bringing every move up to date at once
// and one letting far moves lag, must answer every query and report every event the same.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/physics/physics_world.h"

namespace hs {
namespace {

// Drives two PhysicsWorld objects, eager and lazy, through the same creations, moves and steps and
// compares their answers with exact float equality. The fixture owns both worlds, one list of body
// ids valid in both and a seeded random generator. Each random value is drawn once and handed to
// both worlds, so a difference can only come from the lag distance. The tests that step also
// record the highest lagging count, because agreement would prove nothing if the lazy world had
// never lagged.
constexpr float kDt = 0.02f;

class LaggingBoundsTest : public ::testing::Test {
protected:
    // The lag distance is the one setting that differs. The 20 units are small beside scenes more
    // than 100 units across, so many bodies lie beyond it.
    void SetUp() override {
        eager.SetLagDistance(std::numeric_limits<float>::infinity());
        lazy.SetLagDistance(20.0f);
    }

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // Only x and z follow half; y is always drawn from -2 to 12. Point(1.0f) is therefore a narrow
    // column 14 units tall, which matters where callers use it as a direction or an offset.
    glm::vec3 Point(float half) {
        return {Uniform(-half, half), Uniform(-2.0f, 12.0f), Uniform(-half, half)};
    }
    // Normalizing four independent draws gives the unit length a rotation needs. The compiler
    // chooses the order in which the arguments are drawn, so scenes may differ between compilers,
    // yet both worlds in one run get the same value.
    glm::quat Turn() {
        return glm::normalize(
            glm::quat(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)));
    }

    // The same body in both worlds.
    void Both(const BodyDesc& desc) {
        BodyId a = eager.CreateBody(desc);
        BodyId b = lazy.CreateBody(desc);
        // Equal indices are what let one stored id address the body in either world, so bodies
        // must be created in the same order in both.
        ASSERT_EQ(a.index, b.index);
        bodies.push_back(a);
    }

    // The floor becomes bodies[0] with its top at y = 0. Shape, trigger flag and layer repeat
    // every 5, 7 and 3 bodies; these share no factor, so the combinations keep changing for 105
    // bodies. A count of 60 gives 9 triggers.
    void BuildScene(int count, float half) {
        Both({.shape = BoxShape{{half, 0.5f, half}}, .position = {0, -0.5f, 0}, .userData = 1});
        for (int i = 0; i < count; ++i) {
            Shape shape;
            switch (i % 5) {
                case 0:
                    shape = BoxShape{{Uniform(0.3f, 3), Uniform(0.3f, 2), Uniform(0.3f, 3)}};
                    break;
                case 1:
                    shape = SphereShape{Uniform(0.3f, 2)};
                    break;
                case 2:
                    shape = CapsuleShape{Uniform(0.2f, 1), Uniform(2, 4)};
                    break;
                case 3:
                    shape = CylinderShape{Uniform(0.3f, 2), Uniform(0.5f, 3)};
                    break;
                default:
                    // This tetrahedron has a corner at its local origin, so unlike the other
                    // shapes it doesn't lie centred on its body's position.
                    shape = ConvexHullShape{{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
            }
            Both({.shape = shape,
                  .position = Point(half),
                  .rotation = Turn(),
                  .isTrigger = i % 7 == 3,
                  .layer = uint32_t(i % 3),
                  .userData = uint64_t(100 + i)});
        }
    }

    // Moves some bodies: far jumps, small steps (which keep a fattened leaf) and no move.
    void MoveSome(float half) {
        // Index 0 is skipped to keep the floor in place. Of the picks, 0.3 to 0.5 jumps and turns,
        // 0.5 to 0.8 shifts and turns, and the rest shifts only. A shift is at most 0.03 sideways
        // but -0.2 to 1.2 in height.
        for (size_t i = 1; i < bodies.size(); ++i) {
            float pick = Uniform(0, 1);
            if (pick < 0.3f) continue;
            // The start is read from eager for both worlds, so an error in lazy can't feed into
            // the moves and hide itself.
            BodyTransform t = eager.GetTransform(bodies[i]);
            glm::vec3 p = pick < 0.5f ? Point(half) : t.position + Point(0.3f) * 0.1f;
            glm::quat r = pick < 0.8f ? Turn() : t.rotation;
            eager.SetTransform(bodies[i], p, r);
            lazy.SetTransform(bodies[i], p, r);
        }
    }

    // ASSERT macros need a void function. Once both sides are known to agree on having a hit,
    // testing a alone is enough before reading either.
    static void ExpectSameHit(const std::optional<RayHit>& a, const std::optional<RayHit>& b) {
        ASSERT_EQ(a.has_value(), b.has_value());
        if (!a) return;
        EXPECT_EQ(a->distance, b->distance);
        EXPECT_EQ(a->point, b->point);
        EXPECT_EQ(a->normal, b->normal);
        EXPECT_EQ(a->collider.userData, b->collider.userData);
    }

    void CompareQueries(float half) {
        for (int q = 0; q < 20; ++q) {
            glm::vec3 origin = Point(half);
            // Taking 5 from y turns its range of -2 to 12 into -7 to 7, so rays go up and down
            // equally. The direction is not unit length.
            glm::vec3 dir = Point(1.0f) - glm::vec3(0, 5, 0);
            float reach = Uniform(1, 3 * half);
            // The narrow mask has bits 0 and 2 set. It falls on even q, so it is only tried
            // together with ignored triggers.
            auto mask = uint32_t(q % 4 == 0 ? 0b101 : kAllLayers);
            auto triggers = q % 2 ? QueryTriggers::Collide : QueryTriggers::Ignore;
            ExpectSameHit(eager.Raycast(origin, dir, reach, mask, triggers),
                          lazy.Raycast(origin, dir, reach, mask, triggers));
            std::vector<RayHit> all = eager.RaycastAll(origin, dir, reach, mask, triggers);
            std::vector<RayHit> lazyAll = lazy.RaycastAll(origin, dir, reach, mask, triggers);
            ASSERT_EQ(all.size(), lazyAll.size());
            // Hits are paired by index, so the two worlds must also agree on their order.
            for (size_t i = 0; i < all.size(); ++i) ExpectSameHit(all[i], lazyAll[i]);

            std::vector<RayCast> bundle;
            // The four rays share an origin but have their own direction and length. Here y is not
            // shifted, so most of them point upwards.
            for (int r = 0; r < 4; ++r) bundle.push_back({{origin, Point(1.0f)}, Uniform(1, half)});
            // The filter accepts the floor, whose userData is 1, and the bodies built with an odd
            // i.
            auto odd = [](const ColliderRef& ref) { return ref.userData % 2 == 1; };
            auto first = eager.RaycastFirstEach(bundle, mask, triggers, odd);
            auto lazyFirst = lazy.RaycastFirstEach(bundle, mask, triggers, odd);
            ASSERT_EQ(first.size(), lazyFirst.size());
            for (size_t i = 0; i < first.size(); ++i) ExpectSameHit(first[i], lazyFirst[i]);

            // A box query may answer yes for a box near a body, never no for one it reaches.
            glm::vec3 lo = Point(half), hi = lo + glm::vec3(Uniform(0.1f, 8));
            // A no is tested with each body's closest point to the box centre: if that point is
            // inside, the body does reach the box. The test is one-sided, since a body may clip a
            // corner while its closest point lies outside.
            bool any = lazy.AnyBodyNear(lo, hi, kAllLayers, QueryTriggers::Collide);
            if (!any)
                for (BodyId id : bodies) {
                    glm::vec3 p = lazy.ClosestPoint(id, (lo + hi) * 0.5f);
                    bool inside = glm::all(glm::greaterThanEqual(p, lo)) &&
                                  glm::all(glm::lessThanEqual(p, hi));
                    ASSERT_FALSE(inside) << "body " << id.index << " reaches the box";
                }

            BodyId some = bodies[size_t(q) % bodies.size()];
            EXPECT_EQ(eager.ClosestPoint(some, origin), lazy.ClosestPoint(some, origin));
            BodyId other = bodies[size_t(q * 7 + 3) % bodies.size()];
            // The transform must show the new placement even while the body's bounds still lag.
            BodyTransform placed = eager.GetTransform(other), seen = lazy.GetTransform(other);
            EXPECT_EQ(placed.position, seen.position);
            EXPECT_EQ(placed.rotation, seen.rotation);
        }
    }

    // Events are compared position by position, so their order counts as well. The size assertion
    // keeps b[i] in range.
    static void ExpectSameEvents(std::span<const TriggerEvent> a, std::span<const TriggerEvent> b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].kind, b[i].kind);
            EXPECT_EQ(a[i].trigger.userData, b[i].trigger.userData);
            EXPECT_EQ(a[i].other.userData, b[i].other.userData);
        }
    }

    // The fixed seed makes a failure repeatable. Each test starts with a fresh fixture, and adding
    // a draw anywhere shifts all the draws after it.
    std::mt19937 rng{2024};
    PhysicsWorld eager, lazy;
    std::vector<BodyId> bodies;
};

TEST_F(LaggingBoundsTest, QueriesMatchAWorldThatPlacesEveryMoveAtOnce) {
    BuildScene(60, 60.0f);
    size_t lagged = 0;
    for (int round = 0; round < 60; ++round) {
        MoveSome(60.0f);
        eager.Step(kDt);
        lazy.Step(kDt);
        ExpectSameEvents(eager.TriggerEvents(), lazy.TriggerEvents());
        // Sampled before the queries, which may bring lagging bounds up to date and lower the
        // count.
        lagged = std::max(lagged, lazy.LaggingBodyCount());
        CompareQueries(60.0f);
        // A failed ASSERT inside a helper returns from that helper only, so the test has to stop
        // itself here.
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(eager.LaggingBodyCount(), 0u);
    EXPECT_GT(lagged, 10u);  // the lazy world did leave moves out of the broadphase
}

TEST_F(LaggingBoundsTest, RaysMeetFarStaticsWhereTheyWereLastPlaced) {
    // So many statics move at once that the next ray builds its tree of statics again.
    constexpr int kCount = 100;
    for (int i = 0; i < kCount; ++i)
        Both({.shape = BoxShape{{0.5f, 0.5f, 0.5f}},
              .position = {float(i) * 3, 0, 0},
              .userData = uint64_t(10 + i)});
    const glm::vec3 down{0, -1, 0};
    // This ray makes both worlds answer for the old row before it moves, so the later rays can't
    // rely on a first-time build.
    ExpectSameHit(eager.Raycast({0, 5, 0}, down, 10), lazy.Raycast({0, 5, 0}, down, 10));
    for (int i = 0; i < kCount; ++i) {
        eager.SetTransform(bodies[size_t(i)], {float(i) * 3, 0, 40}, glm::quat(1, 0, 0, 0));
        lazy.SetTransform(bodies[size_t(i)], {float(i) * 3, 0, 40}, glm::quat(1, 0, 0, 0));
    }
    for (int i = 0; i < kCount; ++i) {
        glm::vec3 above{float(i) * 3, 5, 40};
        // No step runs after the moves, so the ray itself must find the new places. Boxes are 1
        // wide and 3 apart, so only box i lies below; its top at 0.5 is met 4.5 down.
        std::optional<RayHit> hit = lazy.Raycast(above, down, 10);
        ExpectSameHit(eager.Raycast(above, down, 10), hit);
        ASSERT_TRUE(hit) << "box " << i;
        EXPECT_EQ(hit->collider.userData, uint64_t(10 + i));
    }
}

TEST_F(LaggingBoundsTest, CharactersTriggersAndLoosePartsMatchAmongSweepingObstacles) {
    Both({.shape = BoxShape{{200, 0.5f, 200}}, .position = {0, -0.5f, 0}, .userData = 1});
    // Sweepers cross the character's line along x, moving triggers too; a loose part falls
    // among them and is put away later.
    std::vector<glm::vec3> bases;
    // Two rows of 12 at z = -3 and 3, with x from 10 to 186. The floor was added first, so
    // bases[i] belongs to bodies[i + 1] throughout.
    for (int k = 0; k < 24; ++k) {
        bases.push_back({float(k % 12) * 16 + 10, 1, k < 12 ? -3.0f : 3.0f});
        Both({.shape = BoxShape{{1.5f, 1, 0.4f}},
              .position = bases.back(),
              .userData = uint64_t(200 + k)});
    }
    for (int k = 0; k < 8; ++k) {
        bases.push_back({float(k) * 24 + 18, 1, 0});
        Both({.shape = BoxShape{{1, 2, 1}},
              .position = bases.back(),
              .isTrigger = true,
              .userData = uint64_t(300 + k)});
    }
    Both({.shape = SphereShape{0.4f},
          .position = {-3, 8, 2},
          .motion = MotionType::Dynamic,
          .userData = 9});
    BodyId part = bodies.back();
    CharacterId a = eager.CreateCharacter({.userData = 3, .position = {0, 0.1f, 0}});
    CharacterId b = lazy.CreateCharacter({.userData = 3, .position = {0, 0.1f, 0}});
    size_t lagged = 0, events = 0;
    int target = 5;
    for (int frame = 0; frame < 900; ++frame) {
        float t = float(frame) * kDt;
        for (size_t i = 0; i < bases.size(); ++i) {
            // The first 24 bases are the solid sweepers. Their swing of 3 just brings their
            // centres to the character's line at z = 0.
            bool trigger = i >= 24;
            glm::vec3 p =
                bases[i] + glm::vec3(0, 0, (trigger ? 4 : 3) * std::sin(t * 2 + float(i)));
            glm::quat r = glm::angleAxis(trigger ? 0.0f : t + float(i), glm::vec3(0, 1, 0));
            eager.SetTransform(bodies[i + 1], p, r);
            lazy.SetTransform(bodies[i + 1], p, r);
        }
        if (frame % 75 == 74) {
            // A jump onto a sweeper or into a trigger far ahead, whose bounds lagged till now.
            target = (target + 7) % int(bases.size());
            BodyTransform at = eager.GetTransform(bodies[size_t(target) + 1]);
            // Sweepers have half height 1, so 1.05 puts the character 0.05 above the top. For a
            // trigger centred at y = 1, -0.9 gives 0.1, the height the character started at.
            glm::vec3 p = at.position + glm::vec3(0, target < 24 ? 1.05f : -0.9f, 0);
            eager.SetPosition(a, p);
            lazy.SetPosition(b, p);
        }
        glm::vec3 walk{0.12f, -0.1f, 0};
        // Both characters move before the step, so the events compared below belong to the new
        // positions.
        MoveResult ma = eager.Move(a, walk);
        MoveResult mb = lazy.Move(b, walk);
        ASSERT_EQ(eager.GetPosition(a), lazy.GetPosition(b)) << "frame " << frame;
        EXPECT_EQ(ma.below, mb.below);
        EXPECT_EQ(ma.sides, mb.sides);
        eager.Step(kDt);
        lazy.Step(kDt);
        ExpectSameEvents(eager.TriggerEvents(), lazy.TriggerEvents());
        // Counted so that the test can't pass by comparing empty lists alone.
        events += eager.TriggerEvents().size();
        BodyTransform pa = eager.GetTransform(part), pb = lazy.GetTransform(part);
        ASSERT_EQ(pa.position, pb.position) << "frame " << frame;
        EXPECT_EQ(pa.rotation, pb.rotation);
        if (frame == 150) {
            // Put away: from here on nothing is simulated and far moves lag again.
            eager.SetKinematic(part, true);
            lazy.SetKinematic(part, true);
        }
        lagged = std::max(lagged, lazy.LaggingBodyCount());
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(lagged, 10u);
    EXPECT_GT(events, 0u);
}

}  // namespace
}  // namespace hs
