// The player controller: stick to motion relative to the camera, jumping, ladders, water and
// the water probe, from what a player would see of the character.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/physics/physics_system.h"
#include "support/player_fixture.h"

namespace hs::test {
namespace {

using game::StateCharacter;

class PlayerControllerTest : public PlayerFixture {
protected:
    void SetUp() override {
        Floor();
        ASSERT_TRUE(LoadCharacter({0, 0.0f, 0}));
        FramesFor(0.3f);  // settle on the floor
    }
};

TEST_F(PlayerControllerTest, CreationCapsTheFrameRateAndCullsLayerZeroAt80) {
    EXPECT_EQ(engine->GetClock().TargetFrameRate(), 60);
    EXPECT_EQ(controller->cameraGame.Get(), camera);
    EXPECT_FLOAT_EQ(camera->layerCullDistances[0], 80.0f);
    for (size_t layer = 1; layer < 32; ++layer)
        EXPECT_EQ(camera->layerCullDistances[layer], 0.0f) << layer;
}

struct StickCase {
    const char* name;
    glm::vec2 stick;
    float cameraYaw, cameraPitch;
    glm::vec3 expectedDir;  // horizontal world direction
    float speedFraction;    // of speedMove
};

class StickTable : public PlayerControllerTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickTable, MovesAlongTheCameraYawAtTheSticksMagnitude) {
    const StickCase& c = GetParam();
    camera->GetObject().SetEulerAngles({c.cameraPitch, c.cameraYaw, 0});
    glm::vec3 start = Pos();
    Stick(c.stick.x, c.stick.y);
    FramesFor(1.0f);
    glm::vec3 moved = Pos() - start;
    moved.y = 0;
    float expected = controller->speedMove * c.speedFraction;
    EXPECT_NEAR(glm::length(moved), expected, 0.08f * controller->speedMove);
    EXPECT_GT(glm::dot(glm::normalize(moved), c.expectedDir), 0.999f);
    // The character turned to face where it runs.
    EXPECT_GT(glm::dot(character->GetObject().Forward(), c.expectedDir), 0.99f);
    EXPECT_EQ(character->stateCharacter, StateCharacter::Run);
}

const float kDiag = std::sqrt(0.5f);
INSTANTIATE_TEST_SUITE_P(
    Cases, StickTable,
    ::testing::Values(StickCase{"forward", {0, 1}, 0, 0, {0, 0, 1}, 1.0f},
                      StickCase{"right", {1, 0}, 0, 0, {1, 0, 0}, 1.0f},
                      StickCase{"halfForward", {0, 0.5f}, 0, 0, {0, 0, 1}, 0.5f},
                      StickCase{"diagonalNeverFaster", {1, 1}, 0, 0, {kDiag, 0, kDiag}, 1.0f},
                      StickCase{"forwardCameraTurnedRight", {0, 1}, 90, 0, {1, 0, 0}, 1.0f},
                      StickCase{"rightCameraTurnedRight", {1, 0}, 90, 0, {0, 0, -1}, 1.0f},
                      StickCase{"forwardCameraBehindAndPitched", {0, 1}, 180, 40, {0, 0, -1}, 1.0f},
                      StickCase{"backCameraAt45", {0, -1}, 45, -20, {-kDiag, 0, -kDiag}, 1.0f}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlayerControllerTest, StickAtRestIdlesAndGravityStillPulls) {
    Stick(0, 1);
    FramesFor(0.2f);
    Stick(0, 0);
    Frame();
    EXPECT_EQ(character->stateCharacter, StateCharacter::Idle);
    glm::vec3 at = Pos();
    FramesFor(0.3f);
    EXPECT_NEAR(glm::distance(Pos(), at), 0.0f, 1e-3f);
    // Off the floor the resting character falls.
    character->GetObject().SetPosition({0, 5, 0});
    FramesFor(0.3f);
    EXPECT_LT(Pos().y, 4.5f);
}

// Highest point of the character over a span.
float Apex(PlayerFixture& f, float seconds) {
    float top = -1e9f;
    for (int i = 0; i < int(seconds * 60); ++i) {
        f.Frame();
        top = std::max(top, f.Pos().y);
    }
    return top;
}

TEST_F(PlayerControllerTest, JumpsOnceAndNotAgainInTheAir) {
    float ground = Pos().y;
    TapKey("space");
    EXPECT_EQ(character->stateCharacter, StateCharacter::Jump);
    // Apex at 0.75 of jumpHeight (impulse with -3, gravity doubled), within a frame's error.
    float apex = Apex(*this, 0.25f);
    TapKey("space");  // in the air, still rising or falling: nothing
    apex = std::max(apex, Apex(*this, 1.0f));
    EXPECT_NEAR(apex - ground, 0.75f * controller->jumpHeight, 0.08f);
    EXPECT_NEAR(Pos().y, ground, 0.05f);  // landed again, within the skin
    // Two presses before the next frame apply one impulse.
    controller->EventJump();
    controller->EventJump();
    float twice = Apex(*this, 1.2f);
    EXPECT_NEAR(twice - ground, 0.75f * controller->jumpHeight, 0.08f);
}

TEST_F(PlayerControllerTest, JumpIgnoredWhileNotPlayingOrDead) {
    gm->isPlayGame = false;
    controller->EventJump();
    gm->isPlayGame = true;
    character->isDie = true;
    controller->EventJump();
    character->isDie = false;
    EXPECT_LT(Apex(*this, 0.5f) - Pos().y, 0.01f);
}

TEST_F(PlayerControllerTest, WalkingOffALedgeKeepsOneJumpInTheAir) {
    Box("Ledge", "Untagged", {0, 4.5f, 0}, {2, 1, 2}, false);
    character->GetObject().SetPosition({0, 5.05f, 0});
    FramesFor(0.3f);
    Stick(0, 1);
    while (Pos().y > 4.95f && Pos().z < 3) Frame();  // runs off the edge
    Stick(0, 0);
    float falling = Pos().y;
    ASSERT_LT(falling, 5.0f);
    controller->EventJump();
    EXPECT_GT(Apex(*this, 0.3f), falling + 0.2f);
    float y = Pos().y;
    controller->EventJump();  // the one air jump is spent
    EXPECT_LT(Apex(*this, 0.3f), y + 0.01f);
}

TEST_F(PlayerControllerTest, LadderClimbsStraightUpAndHangsStillWhenReleased) {
    Box("Ladder", "Ladder", {0, 5, 0.6f}, {2, 10, 1.0f}, true);
    Box("Wall", "Untagged", {0, 5, 1.4f}, {4, 10, 0.4f}, false);
    FramesFor(0.05f);
    ASSERT_TRUE(character->isLadderClimbing);
    Stick(0, 1);
    float start = Pos().y;
    FramesFor(1.0f);
    EXPECT_NEAR(Pos().y - start, controller->speedMove, 0.4f);  // straight up, no gravity
    EXPECT_EQ(character->stateCharacter, StateCharacter::Climb);
    Stick(0, 0);
    Frame();
    EXPECT_EQ(character->stateCharacter, StateCharacter::IdleClimb);
    glm::vec3 hang = Pos();
    FramesFor(0.5f);
    EXPECT_NEAR(glm::distance(Pos(), hang), 0.0f, 1e-3f);
    ASSERT_TRUE(character->aniChar);
    EXPECT_EQ(character->aniChar->speed, 0.0f);
}

TEST_F(PlayerControllerTest, WaterHalvesTheSpeedAndSkipsTheGravityStep) {
    // Deep water on the water layer; the character stands on the pool floor.
    Box("Water", "Water", {0, 1.5f, 0}, {40, 3, 40}, true, kWaterLayer);
    FramesFor(0.05f);
    ASSERT_TRUE(character->isSwimming);
    EXPECT_EQ(character->stateCharacter, StateCharacter::IdleSwim);
    controller->submergence = 0.0f;
    glm::vec3 start = Pos();
    Stick(0, 1);
    FramesFor(1.0f);
    glm::vec3 moved = Pos() - start;
    EXPECT_NEAR(moved.z, controller->speedMove * 0.5f, 0.1f);
    EXPECT_EQ(character->stateCharacter, StateCharacter::Swim);
    EXPECT_GT(controller->submergence, 0.99f);  // the probe starts under the surface
}

struct ProbeCase {
    const char* name;
    float characterY;  // the water's surface is at 0, its bottom far below
    float expected;
};

class ProbeTable : public PlayerFixture, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTable, SubmergenceFromTheWaterProbe) {
    Box("Water", "Water", {0, -5, 0}, {20, 10, 20}, true, kWaterLayer);
    Box("Decoy", "Untagged", {0, -0.5f, 0}, {20, 1, 20}, true, 0);  // not on the water mask
    MakeCharacter({30, 0, 0});
    character->GetObject().SetPosition({0, GetParam().characterY, 0});
    controller->EvaluateSubmergence();
    EXPECT_NEAR(controller->submergence, GetParam().expected, 1e-3f);
}

// Probe start 0.5 above the origin, range 1, ray length 2.
INSTANTIATE_TEST_SUITE_P(Cases, ProbeTable,
                         ::testing::Values(ProbeCase{"hitNearSurface", -0.2f, 0.7f},
                                           ProbeCase{"startBelowSurfaceMisses", -1.0f, 1.0f},
                                           ProbeCase{"hitBelowRangeGoesNegative", 1.0f, -0.5f},
                                           ProbeCase{"justAboveWater", -0.5f, 1.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlayerControllerTest, SwimUpNeedsSubmergenceAboveHalf) {
    Box("Water", "Water", {0, 5, 0}, {40, 10, 40}, true, kWaterLayer);
    character->GetObject().SetPosition({0, 5, 0});
    gm->isPlayGame = false;  // the routine runs on its own; keep contacts and the frame update out
    character->isSwimming = true;  // in water: the resting fall of play-off does not pull
    controller->ResetVelocity();
    controller->submergence = 0.5f;
    controller->EventDownUpDownSwim(true);
    FramesFor(0.5f);
    EXPECT_NEAR(Pos().y, 5.0f, 1e-3f);  // at 0.5 swimming up changes nothing
    controller->EventUpUpDownSwim();
    controller->submergence = 1.0f;
    controller->EventDownUpDownSwim(true);
    FramesFor(0.5f);
    controller->EventUpUpDownSwim();
    float risen = Pos().y;
    EXPECT_GT(risen, 5.5f);
    FramesFor(0.5f);  // released: the routine stopped, nothing moves the character
    EXPECT_NEAR(Pos().y, risen, 1e-3f);
}

// Ways a swim routine must end; a routine left running lifts every later jump.
struct SwimEndCase {
    const char* name;
    void (*end)(PlayerFixture&);
};

class SwimEndTable : public PlayerControllerTest,
                     public ::testing::WithParamInterface<SwimEndCase> {};

TEST_P(SwimEndTable, NoSwimRoutineOutlivesItsEnd) {
    float ground = Pos().y;
    controller->EventDownUpDownSwim(true);
    GetParam().end(*this);
    FramesFor(0.3f);                 // past a reset's 0.2 s
    controller->submergence = 1.0f;  // the probe's last value stays when the water is left
    TapKey("space");
    EXPECT_NEAR(Apex(*this, 1.0f) - ground, 0.75f * controller->jumpHeight, 0.08f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwimEndTable,
    ::testing::Values(
        SwimEndCase{"bothButtonsHeldThenReleased",
                    [](PlayerFixture& f) {
                        f.controller->EventDownUpDownSwim(false);
                        f.controller->EventUpUpDownSwim();
                    }},
        SwimEndCase{"leavingTheWater", [](PlayerFixture& f) { f.controller->ActiveSwim(false); }},
        SwimEndCase{"reset",
                    [](PlayerFixture& f) { f.character->ResetCharacter(false, false, false); }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlayerControllerTest, AJumpOnALadderIsNotKeptForItsTop) {
    Box("Ladder", "Ladder", {0, 2, 0.6f}, {2, 4, 1.0f}, true);
    FramesFor(0.05f);
    ASSERT_TRUE(character->isLadderClimbing);
    Stick(0, 1);
    FramesFor(0.3f);
    TapKey("space");
    EXPECT_NE(character->stateCharacter, StateCharacter::Jump);
    while (character->isLadderClimbing && Pos().y < 6) Frame();
    ASSERT_FALSE(character->isLadderClimbing) << "never left the ladder's top";
    float top = Pos().y;
    Stick(0, 0);
    EXPECT_LT(Apex(*this, 1.0f), top + 0.1f);
}

TEST_F(PlayerControllerTest, WithPlayOffTheCharacterStillFallsAndLands) {
    // A win reached in mid-air: no input counts, but the character lands for its pose.
    float ground = Pos().y;
    character->GetObject().SetPosition({0, 3, 0});
    gm->isPlayGame = false;
    Stick(0, 1);
    FramesFor(1.0f);
    EXPECT_NEAR(Pos().y, ground, 0.05f);
    EXPECT_NEAR(Pos().z, 0.0f, 1e-3f) << "the stick moved the character with play off";
}

TEST_F(PlayerControllerTest, TheRunCycleKeepsTheSticksPace) {
    Animator* model = character->aniChar.Get();
    ASSERT_TRUE(model);
    const struct {
        float stick, pace;
    } rows[] = {{1.0f, 1.0f}, {0.6f, 0.6f}, {0.1f, 0.45f}, {0.0f, 1.0f}};
    for (const auto& r : rows) {
        Stick(0, r.stick);
        FramesFor(0.2f);
        EXPECT_NEAR(model->speed, r.pace, 0.02f) << "stick " << r.stick;
    }
}

TEST_F(PlayerControllerTest, AHardLandingSquashesTheModelAndAHopDoesNot) {
    Object& model = character->aniChar->GetObject();
    const struct {
        float height;
        bool squashes;
    } drops[] = {{0.3f, false}, {4.0f, true}};
    for (const auto& d : drops) {
        SCOPED_TRACE(d.height);
        character->GetObject().SetPosition({0, d.height, 0});
        float lowest = 1.0f;
        for (int i = 0; i < 90; ++i, Frame()) lowest = std::min(lowest, model.LocalScale().y);
        EXPECT_EQ(lowest < 0.95f, d.squashes) << "lowest " << lowest;
        FramesFor(0.5f);
        EXPECT_NEAR(model.LocalScale().y, 1.0f, 1e-3f) << "springs back";
    }
    EXPECT_NEAR(Pos().y, 0.0f, 0.05f) << "the capsule itself never changes";
}

// The shipped scene's water tuning: a character dropping into map 0's pool from the top of a jump
// off the pool's edge bobs up under the surface within about a second instead of sinking to the
// pool floor, and stays swimming there.
class WaterEntryScene : public GameFixture {};

TEST_F(WaterEntryScene, AJumpIntoThePoolBobsUpToTheSurfaceWithinASecond) {
    LoadScene("GameScene");
    Frames(1);
    game::GameManager::instance->isPlayGame = true;
    game::ControlerPlayer* controller = game::ControlerPlayer::instance.Get();
    auto characters = engine->FindAll<game::CharacterManager>();
    ASSERT_TRUE(controller && characters.size() == 1);
    game::CharacterManager* character = characters[0];
    BoxCollider* water = nullptr;
    for (BoxCollider* box : engine->FindAll<BoxCollider>())
        if (box->GetObject().tag == "Water" && box->isTrigger) water = box;
    ASSERT_TRUE(water);
    glm::vec3 middle = water->GetObject().Position();
    float surface = water->ClosestPoint(middle + glm::vec3(0, 100, 0)).y;
    auto floor = engine->GetService<PhysicsSystem>()->Raycast(middle, {0, -1, 0}, 20.0f);
    ASSERT_TRUE(floor);

    // Feet 1.6 m over the edge's ground, which is 0.3 m above the water.
    character->GetObject().SetPosition({middle.x, surface + 1.9f, middle.z});
    controller->ResetVelocity();
    float deepest = surface, entered = -1.0f;
    std::vector<std::pair<float, float>> track;  // (seconds since entry, feet height)
    for (int i = 0; i < 180; ++i) {
        Frames(1);
        float feet = character->GetObject().Position().y;
        if (entered < 0 && character->isSwimming) entered = float(i) / 60.0f;
        if (entered >= 0) track.push_back({float(i) / 60.0f - entered, feet});
        deepest = std::min(deepest, feet);
    }
    ASSERT_GE(entered, 0.0f) << "the character never reached the water";
    EXPECT_GT(deepest, floor->point.y + 0.5f) << "sank to the pool floor";
    for (auto [t, feet] : track)
        if (t >= 1.2f) {
            ASSERT_GT(feet, surface - 0.4f) << t << " s after entry";
            ASSERT_LT(feet, surface) << t << " s after entry";
        }
    EXPECT_TRUE(character->isSwimming);
}

}  // namespace
}  // namespace hs::test
