// Capsule character controller: what a player would see when running, jumping and bumping.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "engine/physics/physics_world.h"

namespace hs {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kGravity = -9.81f;

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Floor top at y = 0.
        world.CreateBody({.shape = BoxShape{{50, 0.5f, 50}}, .position = {0, -0.5f, 0}});
        character = world.CreateCharacter({.position = {0, 0.2f, 0}});
    }

    BodyId Box(glm::vec3 center, glm::vec3 half, uint32_t layer = 0) {
        return world.CreateBody({.shape = BoxShape{half}, .position = center, .layer = layer});
    }

    // One frame as the game runs it: planar move, then gravity integration and vertical move.
    void Frame(glm::vec3 planarVelocity) {
        if (world.IsGrounded(character) && velocityY < 0) velocityY = 0;
        world.Move(character, planarVelocity * kDt);
        velocityY += kGravity * 2 * kDt;
        last = world.Move(character, {0, velocityY * kDt, 0});
    }

    void Run(glm::vec3 planarVelocity, float seconds) {
        for (int i = 0; i < static_cast<int>(std::round(seconds / kDt)); ++i) Frame(planarVelocity);
    }

    glm::vec3 Position() const { return world.GetPosition(character); }

    PhysicsWorld world;
    CharacterId character;
    float velocityY = 0;
    MoveResult last;
};

TEST_F(ControllerTest, FallsOntoFloorAndRestsASkinAboveIt) {
    EXPECT_FALSE(world.IsGrounded(character));
    Run({0, 0, 0}, 1.0f);
    EXPECT_TRUE(world.IsGrounded(character));
    EXPECT_TRUE(last.below);
    EXPECT_NEAR(Position().y, 0.08f, 0.01f);
}

TEST_F(ControllerTest, JumpArcLeavesGroundAndLandsAgain) {
    Run({0, 0, 0}, 0.5f);
    ASSERT_TRUE(world.IsGrounded(character));
    float jumpHeight = 1.5f;
    velocityY = std::sqrt(jumpHeight * -3.0f * kGravity);
    float peak = 0;
    int airborneFrames = 0;
    for (int i = 0; i < 120; ++i) {
        Frame({0, 0, 0});
        peak = std::max(peak, Position().y);
        if (!world.IsGrounded(character))
            ++airborneFrames;
        else if (airborneFrames > 0)
            break;
    }
    EXPECT_GT(airborneFrames, 20);
    EXPECT_TRUE(world.IsGrounded(character));
    EXPECT_NEAR(peak, 0.08f + 0.75f * jumpHeight, 0.1f);
    EXPECT_NEAR(Position().y, 0.08f, 0.01f);
}

TEST_F(ControllerTest, HeadHitsCeilingDuringJump) {
    Box({0, 2.6f, 0}, {2, 0.1f, 2});  // underside at 2.5, the head starts at 2.08
    Run({0, 0, 0}, 0.5f);
    MoveResult up = world.Move(character, {0, 1.0f, 0});
    EXPECT_TRUE(up.above);
    EXPECT_LT(Position().y + 2.0f, 2.5f);
}

TEST_F(ControllerTest, PlanarMoveOnFlatGroundDoesNotReportGround) {
    // The ladder logic relies on this: only a move that runs into the floor reports it.
    Run({0, 0, 0}, 0.5f);
    ASSERT_TRUE(world.IsGrounded(character));
    MoveResult planar = world.Move(character, {0.1f, 0, 0});
    EXPECT_FALSE(planar.below);
    EXPECT_NEAR(Position().x, 0.1f, 1e-4f);
    EXPECT_NEAR(Position().y, 0.08f, 0.01f);
}

TEST_F(ControllerTest, StopsAgainstWallAndSlidesAlongIt) {
    Box({2.05f, 1, 0}, {0.05f, 1, 20});  // wall face at x = 2
    Run({0, 0, 0}, 0.3f);
    Run({5, 0, 0}, 1.0f);
    EXPECT_NEAR(Position().x, 2.0f - 0.5f - 0.08f, 0.02f);
    EXPECT_NEAR(Position().z, 0.0f, 1e-3f);

    MoveResult bump = world.Move(character, {0.1f, 0, 0});
    EXPECT_TRUE(bump.sides);

    // Running diagonally into the wall keeps the full speed along it.
    float zBefore = Position().z;
    Run({5, 0, 5}, 1.0f);
    EXPECT_LT(Position().x, 2.0f - 0.5f);
    EXPECT_NEAR(Position().z - zBefore, 5.0f, 0.1f);
    EXPECT_TRUE(world.IsGrounded(character));
}

TEST_F(ControllerTest, StopsAgainstAnotherCharacterButNeverAgainstItself) {
    CharacterId other = world.CreateCharacter({.position = {2, 0.08f, 0}});
    Run({0, 0, 0}, 0.3f);
    Run({5, 0, 0}, 1.0f);
    EXPECT_NEAR(Position().x, 2.0f - 1.0f - 0.08f, 0.02f);
    // The other one walks off the same way, unhindered by its own capsule.
    for (int i = 0; i < 60; ++i) world.Move(other, glm::vec3(5, 0, 0) * kDt);
    EXPECT_NEAR(world.GetPosition(other).x, 7.0f, 1e-3f);
}

TEST_F(ControllerTest, SlidesAlongCornerWithoutEnteringEitherWall) {
    Box({2.05f, 1, 0}, {0.05f, 1, 5});  // face at x = 2
    Box({0, 1, 2.05f}, {5, 1, 0.05f});  // face at z = 2
    Run({0, 0, 0}, 0.3f);
    Run({4, 0, 4}, 2.0f);
    EXPECT_NEAR(Position().x, 1.42f, 0.03f);
    EXPECT_NEAR(Position().z, 1.42f, 0.03f);
}

struct StepCase {
    float height;
    bool climbs;
};

class StepTest : public ControllerTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, ClimbsStepsUpToTheStepOffset) {
    StepCase step = GetParam();
    // Step face at x = 1, default step offset 0.3.
    Box({21, step.height * 0.5f, 0}, {20, step.height * 0.5f, 5});
    Run({0, 0, 0}, 0.3f);
    for (float speed : {1.5f, 6.0f}) {
        SCOPED_TRACE(speed);
        world.SetPosition(character, {0, 0.2f, 0});
        velocityY = 0;
        Run({0, 0, 0}, 0.3f);
        Run({speed, 0, 0}, 2.0f);
        if (step.climbs) {
            EXPECT_GT(Position().x, 2.0f);
            EXPECT_NEAR(Position().y, step.height + 0.08f, 0.02f);
        } else {
            EXPECT_LT(Position().x, 1.0f);
            EXPECT_NEAR(Position().y, 0.08f, 0.02f);
        }
        EXPECT_TRUE(world.IsGrounded(character));
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, StepTest,
                         ::testing::Values(StepCase{0.05f, true}, StepCase{0.15f, true},
                                           StepCase{0.28f, true}, StepCase{0.32f, false},
                                           StepCase{0.6f, false}));

// The player's own capsule (1.8 tall, step offset 0.35) at a doorway 2.0 high and 1.2 wide in a
// wall whose face is at x = 3; the step-up would lift the head into the lintel, but the plain walk
// fits. Beyond the doorway, under open sky, a 0.25 step is still climbed.
TEST_F(ControllerTest, WalksThroughAnOpeningJustTallerThanItselfAndStillClimbsStepsBeyond) {
    world.DestroyCharacter(character);
    character = world.CreateCharacter({.radius = 0.35f,
                                       .height = 1.8f,
                                       .center = {0, 0.9f, 0},
                                       .stepOffset = 0.35f,
                                       .position = {0, 0.2f, 0}});
    Box({3.2f, 2.5f, 0}, {0.2f, 0.5f, 3});  // lintel, underside at 2.0
    Box({3.2f, 1, 1.6f}, {0.2f, 1, 1});     // jambs at z = +-0.6
    Box({3.2f, 1, -1.6f}, {0.2f, 1, 1});
    Box({26, 0.125f, 0}, {20, 0.125f, 3});  // step face at x = 6, top at 0.25
    Run({0, 0, 0}, 0.3f);
    for (float speed : {1.5f, 6.0f}) {
        SCOPED_TRACE(speed);
        world.SetPosition(character, {0, 0.2f, 0});
        velocityY = 0;
        Run({0, 0, 0}, 0.3f);
        Run({speed, 0, 0}, 6.0f);
        EXPECT_GT(Position().x, 7.0f);
        EXPECT_NEAR(Position().y, 0.25f + 0.08f, 0.02f);
        EXPECT_NEAR(Position().z, 0.0f, 1e-3f);
        EXPECT_TRUE(world.IsGrounded(character));
    }
}

struct SlopeCase {
    float degrees;
    bool climbs;
};

class SlopeTest : public ControllerTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(SlopeTest, WalksUpSlopesUnderTheLimitOnly) {
    SlopeCase slope = GetParam();
    float angle = glm::radians(slope.degrees);
    glm::vec3 along(std::cos(angle), std::sin(angle), 0);
    glm::vec3 normal(-std::sin(angle), std::cos(angle), 0);
    // The slope's top face starts on the floor at x = 2 and rises along +x.
    glm::vec3 center = glm::vec3(2, 0, 0) + along * 10.0f - normal * 0.5f;
    world.CreateBody({.shape = BoxShape{{10, 0.5f, 5}},
                      .position = center,
                      .rotation = glm::angleAxis(angle, glm::vec3(0, 0, 1))});
    Run({0, 0, 0}, 0.3f);
    Run({4, 0, 0}, 2.0f);
    if (slope.climbs) {
        float expectedHeight = (Position().x - 2.0f) * std::tan(angle);
        EXPECT_GT(Position().x, 5.0f);
        EXPECT_GT(Position().y, expectedHeight - 0.2f);
        EXPECT_TRUE(world.IsGrounded(character));
    } else {
        EXPECT_LT(Position().y, 0.35f);
        EXPECT_LT(Position().x, 2.2f);
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, SlopeTest,
                         ::testing::Values(SlopeCase{10, true}, SlopeCase{30, true},
                                           SlopeCase{40, true}, SlopeCase{55, false},
                                           SlopeCase{70, false}));

TEST_F(ControllerTest, SlidesDownSlopeTooSteepToStandOn) {
    float angle = glm::radians(60.0f);
    glm::vec3 along(std::cos(angle), std::sin(angle), 0);
    glm::vec3 normal(-std::sin(angle), std::cos(angle), 0);
    world.CreateBody({.shape = BoxShape{{10, 0.5f, 5}},
                      .position = glm::vec3(2, 0, 0) + along * 10.0f - normal * 0.5f,
                      .rotation = glm::angleAxis(angle, glm::vec3(0, 0, 1))});
    world.SetPosition(character, {4.5f, 6.0f, 0});
    Run({0, 0, 0}, 3.0f);
    EXPECT_LT(Position().y, 0.3f);
    EXPECT_LT(Position().x, 2.0f);
    EXPECT_TRUE(world.IsGrounded(character));
}

TEST_F(ControllerTest, NeverTunnelsThroughThinWall) {
    Box({3.05f, 1, 0}, {0.05f, 1, 5});  // 0.1 thick, face at x = 3
    for (float start : {0.0f, 0.04f, 0.09f, 0.13f}) {
        SCOPED_TRACE(start);
        world.SetPosition(character, {start, 0.1f, 0});
        velocityY = 0;
        Run({10, 0, 0}, 1.5f);
        EXPECT_LT(Position().x, 3.0f - 0.5f);
    }
    // One huge displacement, as after a long hitch.
    world.SetPosition(character, {0, 0.1f, 0});
    world.Move(character, {100, 0, 0});
    EXPECT_LT(Position().x, 3.0f - 0.5f);
    // Falling fast onto a thin platform.
    Box({20, 5, 0}, {2, 0.05f, 2});
    world.SetPosition(character, {20, 30, 0});
    world.Move(character, {0, -40, 0});
    EXPECT_NEAR(Position().y, 5.05f + 0.08f, 0.02f);
}

TEST_F(ControllerTest, PushesOutOfPenetration) {
    Run({0, 0, 0}, 0.3f);
    Box({2.05f, 1, 0}, {0.05f, 1, 5});              // face at x = 2
    world.SetPosition(character, {1.7f, 0.1f, 0});  // 0.2 into the wall
    world.Move(character, {0, -0.01f, 0});
    EXPECT_GE(2.0f - Position().x, 0.5f);
    EXPECT_LT(2.0f - Position().x, 0.6f);

    world.SetPosition(character, {-2, -0.3f, 0});  // sunk into the floor
    world.Move(character, {0, -0.01f, 0});
    EXPECT_GE(Position().y, -0.001f);
}

TEST_F(ControllerTest, PassesThroughTriggersAndIgnoredLayers) {
    world.CreateBody({.shape = BoxShape{{0.5f, 1, 5}}, .position = {2, 1, 0}, .isTrigger = true});
    Box({4, 1, 0}, {0.05f, 1, 5}, 3);
    world.SetLayersCollide(0, 3, false);
    Run({0, 0, 0}, 0.3f);
    Run({5, 0, 0}, 1.5f);
    EXPECT_GT(Position().x, 6.0f);
}

TEST_F(ControllerTest, IsHitByRaysAsACapsuleWithItsUserData) {
    CharacterId other = world.CreateCharacter({.userData = 77, .position = {5, 0, 0}});
    auto hit = world.Raycast({0, 1, 0}, {1, 0, 0}, 20);
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->collider.character == other);
    EXPECT_EQ(hit->collider.userData, 77u);
    EXPECT_NEAR(hit->distance, 4.5f, 0.01f);
    EXPECT_NEAR(world.ClosestPoint(other, {5, 1, 3}).z, 0.5f, 1e-4f);

    world.SetEnabled(other, false);
    EXPECT_FALSE(world.Raycast({0, 1, 0}, {1, 0, 0}, 20));
    world.DestroyCharacter(other);
    EXPECT_FALSE(world.IsValid(other));
    EXPECT_EQ(world.Move(other, {1, 0, 0}).moved, glm::vec3(0.0f));
}

TEST(CastShortcuts, AFloorMadeInTheFreedOnesPlaceIsNotTakenForIt) {
    // A character resting on a floor casts the same sweep move after move; the floor is then
    // replaced by a thinner one at the same place (the new body may take the old one's memory).
    PhysicsWorld world;
    BodyId floor = world.CreateBody({.shape = BoxShape{{5, 0.5f, 5}}, .position = {0, -0.5f, 0}});
    CharacterId character = world.CreateCharacter({.position = {0, 0.5f, 0}});
    for (int i = 0; i < 30; ++i) world.Move(character, {0, -0.1f, 0});
    ASSERT_NEAR(world.GetPosition(character).y, 0.08f, 0.01f);
    world.DestroyBody(floor);
    world.CreateBody({.shape = BoxShape{{5, 0.25f, 5}}, .position = {0, -0.5f, 0}});
    for (int i = 0; i < 30; ++i) world.Move(character, {0, -0.1f, 0});
    EXPECT_NEAR(world.GetPosition(character).y, -0.25f + 0.08f, 0.01f);
}

TEST(CastShortcuts, AWallMadeMovedOrRemovedBetweenTwoMovesCounts) {
    // A move starts from the colliders the character's last move gathered, unless something
    // changed in between; a wall whose face is 0.9 m ahead appears, or goes, between the two.
    enum class Change { Made, MovedIn, Removed };
    for (Change change : {Change::Made, Change::MovedIn, Change::Removed}) {
        SCOPED_TRACE(static_cast<int>(change));
        PhysicsWorld world;
        world.CreateBody({.shape = BoxShape{{50, 0.5f, 50}}, .position = {0, -0.5f, 0}});
        const BoxShape wallShape{{0.2f, 1, 2}};
        const glm::vec3 ahead(1.1f, 1, 0), far(1.1f, 1, 40);
        BodyId wall;
        if (change != Change::Made)
            wall = world.CreateBody(
                {.shape = wallShape, .position = change == Change::Removed ? ahead : far});
        CharacterId character = world.CreateCharacter({.position = {0, 0.08f, 0}});
        for (int i = 0; i < 10; ++i) world.Move(character, {0, -0.01f, 0});
        world.Move(character, {0.01f, 0, 0});
        if (change == Change::Made) world.CreateBody({.shape = wallShape, .position = ahead});
        if (change == Change::MovedIn) world.SetTransform(wall, ahead, glm::quat(1, 0, 0, 0));
        if (change == Change::Removed) world.DestroyBody(wall);
        world.Move(character, {0.6f, 0, 0});
        float x = world.GetPosition(character).x;
        if (change == Change::Removed)
            EXPECT_NEAR(x, 0.61f, 1e-3f);
        else
            EXPECT_NEAR(x, 0.9f - 0.5f - 0.08f, 0.01f);
    }
}

TEST(CastShortcuts, ACharacterSunkIntoATurnedRampComesOutAsWithBulletAlone) {
    // The penetration probe passes over colliders it certainly stays clear of, by their bounds
    // or by a ramp's planes. Characters put just above, on and into a turned ramp's slope and
    // edges must be pushed out to the same bits as with every contact test run.
    PhysicsWorld with, without;
    without.SetCastShortcuts(false);
    const glm::quat turn = glm::angleAxis(0.7f, glm::vec3(0, 1, 0));
    for (PhysicsWorld* world : {&with, &without})
        world->CreateBody(
            {.shape =
                 ConvexHullShape{
                     {{-1, 0, -2}, {1, 0, -2}, {-1, 0, 2}, {1, 0, 2}, {-1, 1, 2}, {1, 1, 2}}},
             .rotation = turn});
    CharacterId a = with.CreateCharacter({}), b = without.CreateCharacter({});
    int pushed = 0;
    for (float x : {-1.4f, -0.6f, 0.3f, 0.95f})
        for (float z : {-2.3f, -1.2f, 0.0f, 1.1f, 1.95f})
            for (float above : {-0.3f, -0.06f, -0.01f, 0.02f, 0.06f, 0.2f}) {
                // Feet this far above the slope, which rises from 0 to 1 m along local z.
                glm::vec3 feet = turn * glm::vec3(x, (z + 2) / 4 + above, z);
                with.SetPosition(a, feet);
                without.SetPosition(b, feet);
                with.Move(a, {0, 0, 0});
                without.Move(b, {0, 0, 0});
                ASSERT_EQ(with.GetPosition(a), without.GetPosition(b))
                    << x << " " << z << " " << above;
                pushed += with.GetPosition(a) != feet;
            }
    EXPECT_GT(pushed, 20);
}

TEST(CastShortcuts, CharactersRunThroughRandomLevelsAsWithBulletAlone) {
    // Boxes of every size, some turned, steps, slabs and walls around a floor, with a few ramps;
    // characters run, jump and fall through them for a while. A world with the shortcuts and
    // one without must move them to the same bits and report the same contacts.
    std::mt19937 random(31);
    std::uniform_real_distribution<float> unit(-1, 1), size(0.05f, 3.0f);
    PhysicsWorld with, without;
    without.SetCastShortcuts(false);
    std::vector<std::pair<BodyId, BodyId>> made;
    auto both = [&](const BodyDesc& desc) {
        made.emplace_back(with.CreateBody(desc), without.CreateBody(desc));
    };
    both({.shape = BoxShape{{40, 0.5f, 40}}, .position = {0, -0.5f, 0}});
    for (int i = 0; i < 300; ++i) {
        glm::vec3 half(size(random), size(random) * (i % 3 == 0 ? 0.1f : 1.0f), size(random));
        glm::vec3 at(unit(random) * 20, unit(random) * 2 + half.y * 0.5f, unit(random) * 20);
        glm::quat turn = i % 4 ? glm::quat(1, 0, 0, 0)
                               : glm::normalize(glm::quat(unit(random), unit(random) * 0.3f,
                                                          unit(random), unit(random) * 0.3f));
        both({.shape = BoxShape{half}, .position = at, .rotation = turn});
    }
    for (int i = 0; i < 10; ++i)
        both({.shape =
                  ConvexHullShape{
                      {{-1, 0, -2}, {1, 0, -2}, {-1, 0, 2}, {1, 0, 2}, {-1, 1, 2}, {1, 1, 2}}},
              .position = {unit(random) * 20, 0, unit(random) * 20}});
    std::vector<CharacterId> a, b;
    for (int i = 0; i < 8; ++i) {
        CharacterDesc desc{.position = {unit(random) * 15, 3, unit(random) * 15}};
        a.push_back(with.CreateCharacter(desc));
        b.push_back(without.CreateCharacter(desc));
    }
    std::vector<float> fall(a.size(), 0.0f);
    std::vector<glm::vec3> heading(a.size(), glm::vec3(4, 0, 0));
    int touches = 0;
    for (int frame = 0; frame < 900; ++frame) {
        if (frame % 150 == 149) {
            // Rebuild a stretch of the level: new boxes may take the freed ones' places in
            // memory, and what was cast against the old ones must not be taken for them.
            for (size_t i = 1; i < made.size(); i += 3) {
                with.DestroyBody(made[i].first);
                without.DestroyBody(made[i].second);
                glm::vec3 half(size(random), size(random), size(random));
                BodyDesc desc{.shape = BoxShape{half},
                              .position = {unit(random) * 20, half.y * 0.5f, unit(random) * 20}};
                made[i] = {with.CreateBody(desc), without.CreateBody(desc)};
            }
        }
        for (size_t k = 0; k < a.size(); ++k) {
            // Now and then a new heading, a stop, or a jump from the ground.
            if (frame % 40 == static_cast<int>(k))
                heading[k] = frame % 120 < 40 ? glm::vec3(0.0f)
                                              : glm::vec3(unit(random), 0, unit(random)) * 7.0f;
            if (with.IsGrounded(a[k]) && fall[k] < 0)
                fall[k] = frame % 90 == static_cast<int>(k) ? 6.0f : 0.0f;
            const glm::vec3 moves[] = {heading[k] * kDt, glm::vec3(0, fall[k] * kDt, 0)};
            for (glm::vec3 move : moves) {
                MoveResult ra = with.Move(a[k], move), rb = without.Move(b[k], move);
                ASSERT_EQ(ra.moved, rb.moved) << "frame " << frame << " character " << k;
                ASSERT_EQ(ra.below, rb.below) << "frame " << frame << " character " << k;
                ASSERT_EQ(ra.sides, rb.sides) << "frame " << frame << " character " << k;
                ASSERT_EQ(ra.above, rb.above) << "frame " << frame << " character " << k;
                touches += ra.sides || ra.above;
            }
            fall[k] += kGravity * 2 * kDt;
            // Wanderers that left the floor start again above it.
            if (with.GetPosition(a[k]).y < -5) {
                glm::vec3 again(unit(random) * 15, 3, unit(random) * 15);
                with.SetPosition(a[k], again);
                without.SetPosition(b[k], again);
                fall[k] = 0;
            }
            ASSERT_EQ(with.GetPosition(a[k]), without.GetPosition(b[k]));
        }
    }
    EXPECT_GT(touches, 200);  // walls and ceilings were met, not only open floor
}

}  // namespace
}  // namespace hs
