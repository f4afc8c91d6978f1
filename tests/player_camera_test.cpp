// Drag-to-look: the free-look orbit inputs follow this frame's drag, first-person turning is
// clamped in pitch and scaled by the sensitivity.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "game/player/control_camera.h"
#include "support/player_fixture.h"

namespace hs::test {
namespace {

class LookCameraTest : public PlayerFixture {
protected:
    void SetUp() override {
        Floor();
        MakeCharacter({0, 0, 0});
        Object* o = engine->CreateUnbuiltObject("LookArea", nullptr);
        look = o->AddComponent<game::ControlCamera>();
        look->minLookXNormal = -30.0f;
        look->maxLookXNormal = 40.0f;
        engine->FinishConstruction(o);
        Frame();
    }
    // One drag step of the given screen movement (y down, as the UI reports it).
    void Drag(glm::vec2 delta) {
        pointer += delta;
        look->OnDrag({.position = pointer, .delta = delta});
    }
    glm::vec2 pointer{500, 500};
    game::ControlCamera* look = nullptr;
};

TEST_F(LookCameraTest, FreeLookFollowsThisFramesDragAndStopsAtTheEnd) {
    look->OnBeginDrag({.position = pointer});
    Drag({30, -10});  // right and up
    Frame();
    float dt = engine->DeltaTime();
    EXPECT_NEAR(freeLook->xAxisInput, 30 * dt, 1e-5f);
    EXPECT_NEAR(freeLook->yAxisInput, 10 * dt, 1e-5f);
    Frame();  // the finger held still
    EXPECT_EQ(freeLook->xAxisInput, 0.0f);
    EXPECT_EQ(freeLook->yAxisInput, 0.0f);
    // Dead: the inputs keep their last values until the drag ends.
    Drag({20, 0});
    Frame();
    float last = freeLook->xAxisInput;
    character->isDie = true;
    Drag({50, 0});
    Frame();
    EXPECT_EQ(freeLook->xAxisInput, last);
    look->OnEndDrag({.position = pointer});
    EXPECT_EQ(freeLook->xAxisInput, 0.0f);
    EXPECT_EQ(freeLook->yAxisInput, 0.0f);
}

TEST_F(LookCameraTest, FirstPersonPitchStaysInItsLimitsAndYawTurnsFreely) {
    controller->isFpp = true;
    gm->isPlayGame = false;  // first-person turning does not wait for play
    look->OnBeginDrag({.position = pointer});
    for (int i = 0; i < 200; ++i) Drag({40, -40});  // up and right, far past the limit
    EXPECT_FLOAT_EQ(look->xRotation, -30.0f);
    float dt = engine->DeltaTime();
    EXPECT_NEAR(look->yRotation, 200 * dt * 2 * 40, 1e-2f);
    for (int i = 0; i < 400; ++i) Drag({0, 40});  // down
    EXPECT_FLOAT_EQ(look->xRotation, 40.0f);
    // The view closes in on the target: pitch 40 about x after the yaw.
    glm::vec3 f = firstPerson->GetObject().Forward();
    EXPECT_NEAR(glm::degrees(std::asin(-f.y)), 40.0f, 0.5f);
}

TEST_F(LookCameraTest, SensitivityZeroStopsAllTurning) {
    game::InfoPlayer::SettingSensitivity = 0.0f;
    controller->isFpp = true;
    glm::quat before = firstPerson->GetObject().LocalRotation();
    look->OnBeginDrag({.position = pointer});
    for (int i = 0; i < 10; ++i) {
        Drag({40, 25});
        Frame();
    }
    EXPECT_EQ(look->xRotation, 0.0f);
    EXPECT_EQ(look->yRotation, 0.0f);
    EXPECT_EQ(freeLook->xAxisInput, 0.0f);
    EXPECT_EQ(freeLook->yAxisInput, 0.0f);
    EXPECT_NEAR(glm::dot(before, firstPerson->GetObject().LocalRotation()), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace hs::test

namespace hs::test {
namespace {

TEST_F(LookCameraTest, RightStickLooksAroundAndStopsWhenReleased) {
    Input* input = engine->GetService<Input>();
    if (!input) input = &engine->SetService(std::make_unique<Input>());
    input->SetPadConnected(true);
    input->SetPadAxis(PadAxis::RightX, 1.0f);
    Frame();
    EXPECT_GT(freeLook->xAxisInput, 0.0f);
    input->SetPadAxis(PadAxis::RightX, 0.0f);
    Frame();
    EXPECT_EQ(freeLook->xAxisInput, 0.0f) << "releasing the stick stops the orbit";
}

}  // namespace
}  // namespace hs::test
