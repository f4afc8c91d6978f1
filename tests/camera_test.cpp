// Virtual cameras: orbit inputs, walls pulling the camera in, blends and cuts, screen rays.
#include "engine/camera/camera.h"

#include <gtest/gtest.h>

#include "engine/camera/camera_setup.h"
#include "engine/camera/virtual_cameras.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_setup.h"
#include "engine/physics/physics_system.h"

namespace hs {
namespace {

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
        f->positionDamping = 0;
        return f;
    }
};

TEST_F(CameraFixture, OrbitInputTurnsAroundTheTarget) {
    engine.Frame(1 / 60.f);
    glm::vec3 before = main->Position();
    EXPECT_LT(before.z, -1.0f) << "starts behind the target (yaw 0 looks along +Z)";
    freeLook->xAxisInput = 1.0f;
    engine.Simulate(0.3f);  // 300 deg/s * 0.3 s = 90 degrees
    freeLook->xAxisInput = 0.0f;
    glm::vec3 after = main->Position();
    EXPECT_NEAR(freeLook->xAxisValue, 90.0f, 6.0f);
    EXPECT_LT(after.x, -1.0f) << "a quarter turn puts it to the side";
    EXPECT_GT(glm::dot(main->Forward(), target->Position() - after), 0.0f)
        << "still looking at the target";
}

TEST_F(CameraFixture, WallBetweenPullsTheCameraIn) {
    engine.Frame(1 / 60.f);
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
    fpp->priority = 0;
    engine.Frame(1 / 60.f);
    glm::vec3 eye = target->Position() + fpp->offset;
    brain->defaultBlendTime = 1.0f;
    fpp->priority = 20;
    engine.Simulate(0.5f);
    EXPECT_TRUE(brain->IsBlending());
    EXPECT_GT(glm::length(main->Position() - eye), 0.5f);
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
    EXPECT_EQ(main->Position(), held);
}

TEST_F(CameraFixture, ScreenCentreRayLooksForward) {
    main->SetPosition({0, 0, 0});
    main->SetEulerAngles({0, 90, 0});
    Screen screen{1280, 720};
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
