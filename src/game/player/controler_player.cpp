#include "game/player/controler_player.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animator.h"
#include "engine/anim/tween_service.h"
#include "engine/camera/camera.h"
#include "engine/camera/virtual_cameras.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics_system.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/level/number_password.h"
#include "game/player/character_manager.h"
#include "game/player/player_modules.h"

namespace hs::game {

namespace {

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr float kTargetFrameRate = 60.0f;
constexpr float kLayer0CullDistance = 80.0f;
constexpr float kPickDistance = 15.0f;
// The run cycle never plays slower than this share of its pace, so a slight push still walks.
constexpr float kSlowestRunPace = 0.45f;
// The view stays this far above the last ground: level with the bottom of the orbit.
constexpr float kCameraFloorAbove = 0.3f;
// Keyboard and pad keys of the swim-down button; swim-up shares the jump key.
constexpr const char* kSwimDownKey = "c";
constexpr const char* kSwimDownPad = "west";

// Turns from one rotation toward another by at most maxDegrees.
glm::quat RotateTowards(glm::quat from, glm::quat to, float maxDegrees) {
    float cosHalf = std::min(1.0f, std::abs(glm::dot(from, to)));
    float angle = glm::degrees(2.0f * std::acos(cosHalf));
    if (angle <= maxDegrees || angle < 1e-4f) return to;
    return glm::slerp(from, to, maxDegrees / angle);
}

// The upright rotation whose forward (+Z) looks along dir's horizontal part; false when dir
// points straight up or down and has no heading.
bool LookRotationUpright(glm::vec3 dir, glm::quat& out) {
    if (dir.x * dir.x + dir.z * dir.z < 1e-10f) return false;
    out = glm::angleAxis(std::atan2(dir.x, dir.z), kUp);
    return true;
}

Camera* FindMainCamera(Engine& engine) {
    if (auto* cams = engine.GetService<CameraSystem>(); cams && cams->Main()) return cams->Main();
    // The main camera may not have woken yet when the controller is created in the same scene.
    for (Camera* c : engine.FindAll<Camera>())
        if (c->isMain) return c;
    return nullptr;
}

}  // namespace

// --- creation and the per-frame gate ---------------------------------------------------------

void ControlerPlayer::Awake() {
    instance = this;
    cameraGame = FindMainCamera(GetEngine());
    GetEngine().GetClock().SetTargetFrameRate(int(kTargetFrameRate));
    if (Camera* cam = cameraGame.Get()) {
        cam->layerCullDistances.fill(0.0f);  // 0: the far clip plane
        cam->layerCullDistances[0] = kLayer0CullDistance;
    }
}

void ControlerPlayer::Update() {
    ReadButtonKeys();
    CharacterManager* cm = characterManager.Get();
    GameManager* gm = GameManager::instance.Get();
    if (!cm || cm->isDie || !gm) return;
    if (!gm->isPlayGame) {
        // No input, but the body keeps falling: a win reached in mid-air lands for its pose.
        if (CharacterController* cc = cm->characterController.Get()) {
            Ground(*cc);
            Fall(*cm, *cc, GetEngine().DeltaTime());
        }
        return;
    }
    EventControlPlayer();
    EventSelectPassword();
}

void ControlerPlayer::Ground(CharacterController& cc) {
    groundedPlayer = cc.isGrounded();
    if (groundedPlayer && !wasGroundedPlayer)
        if (CharacterManager* cm = characterManager.Get()) SquashOnLanding(*cm, playerVelocity.y);
    wasGroundedPlayer = groundedPlayer;
    if (groundedPlayer && playerVelocity.y < 0.0f) {
        canJump = true;
        playerVelocity.y = 0.0f;
    }
}

void ControlerPlayer::Fall(const CharacterManager& cm, CharacterController& cc, float dt) {
    // Gravity at twice the value; none on a ladder or in water.
    if (cm.isLadderClimbing || cm.isSwimming) return;
    playerVelocity.y += gravityValue * 2.0f * dt;
    cc.Move(playerVelocity * dt);
}

// --- input -------------------------------------------------------------------------------------

glm::vec2 ControlerPlayer::ReadStick() {
    glm::vec2 keys{0.0f};
    if (auto* input = GetEngine().GetService<Input>())
        keys = {input->GetAxis("Horizontal"), input->GetAxis("Vertical")};
    return CombineStick(joystick, keys);
}

void ControlerPlayer::ReadButtonKeys() {
    auto* input = GetEngine().GetService<Input>();
    if (!input) return;
    // The keys stand for whichever buttons are shown: jump on land, swim up/down in water.
    if (!swimButtons) {
        if (input->ButtonDown("Jump")) EventJump();
    } else if (!keySwimHeld) {
        bool up = input->ButtonDown("Jump");
        bool down = input->KeyDown(kSwimDownKey) || input->ButtonDown(kSwimDownPad);
        if (up || down) {
            keySwimHeld = true;
            EventDownUpDownSwim(up);
        }
    }
    if (keySwimHeld && !input->ButtonHeld("Jump") && !input->KeyHeld(kSwimDownKey) &&
        !input->ButtonHeld(kSwimDownPad)) {
        keySwimHeld = false;
        EventUpUpDownSwim();
    }
}

// --- movement ----------------------------------------------------------------------------------

void ControlerPlayer::EventControlPlayer() {
    CharacterManager& cm = *characterManager.Get();
    CharacterController* cc = cm.characterController.Get();
    if (!cc) {
        LogOnce(warnedNoController, LogLevel::Warn,
                "ControlerPlayer: the character has no characterController");
        return;
    }
    float dt = GetEngine().DeltaTime();
    Object& body = cc->GetObject();

    // 1. ground
    Ground(*cc);

    // 2. stick
    glm::vec2 stick = ReadStick();
    GetAxisX = stick.x;
    GetAxisY = stick.y;

    // 3. direction: on a ladder the stick's forward climbs
    bool ladder = cm.isLadderClimbing;
    bool climbAxes = ladder && !groundedPlayer;
    if (ladder && groundedPlayer) {
        auto* input = GetEngine().GetService<Input>();
        climbAxes = input && input->GetAxis("Vertical") > 0.0f;
    }
    moveDir = climbAxes ? glm::vec3(GetAxisX, GetAxisY, 0.0f) : glm::vec3(GetAxisX, 0.0f, GetAxisY);

    // 4. speed: the magnitude is clamped before the direction is normalised
    speed = std::clamp(glm::length(moveDir), 0.0f, 1.0f) *
            (cm.isSwimming ? speedMove * 0.5f : speedMove);

    // 5. relative to the camera's yaw; only the yaw counts
    float yaw = cameraGame ? cameraGame->GetObject().Yaw() : 0.0f;
    moveDir = glm::angleAxis(glm::radians(yaw), kUp) * moveDir;
    if (glm::length(moveDir) > 0.0f) moveDir = glm::normalize(moveDir);

    // 6. planar move
    cc->Move(moveDir * dt * speed);

    // 7. facing and movement state; several calls may run, the last one wins
    float maxTurn = speedRotate * dt;
    if (glm::length(moveDir) > 0.0f) {
        bool runCheck = true;
        if (ladder && !groundedPlayer) {
            glm::quat target;
            if (LookRotationUpright(body.Forward(), target))
                body.SetRotation(RotateTowards(body.Rotation(), target, maxTurn));
            SetAnimatorSpeed(cm.aniChar, 1.0f);
            cm.SetStateCharacter(StateCharacter::Climb);
            runCheck = false;
        } else if (!ladder) {
            glm::quat target;
            if (LookRotationUpright(moveDir, target))
                body.SetRotation(RotateTowards(body.Rotation(), target, maxTurn));
        }
        // Running on the ground unless climbing; swimming, set after it, wins
        if (runCheck && groundedPlayer && !clickJump && !cm.isSwimming)
            cm.SetStateCharacter(StateCharacter::Run);
        if (cm.isSwimming) cm.SetStateCharacter(StateCharacter::Swim);
    } else {
        if (groundedPlayer && !clickJump) cm.SetStateCharacter(StateCharacter::Idle);
        if (cm.isSwimming) cm.SetStateCharacter(StateCharacter::IdleSwim);
        if (ladder) {
            cm.SetStateCharacter(StateCharacter::IdleClimb);
            SetAnimatorSpeed(cm.aniChar, 0.0f);  // the climbing pose freezes
        }
    }

    // 7c. the run cycle keeps the stick's pace: a gentle push walks the legs slower
    if (!ladder)
        SetAnimatorSpeed(cm.aniChar,
                         cm.stateCharacter == StateCharacter::Run
                             ? std::max(kSlowestRunPace, speed / std::max(speedMove, 1e-3f))
                             : 1.0f);

    // 8. jump impulse; a jump kept from before the ladder would fire at its top
    if (clickJump) {
        if (!ladder) playerVelocity.y += std::sqrt(jumpHeight * -3.0f * gravityValue);
        clickJump = false;
        canJump = false;
    }

    // 9. gravity
    Fall(cm, *cc, dt);

    // 10. the camera's floor is the height the character last stood, climbed or swam at, so a
    // fall off the course never takes the view under it
    if (groundedPlayer || ladder || cm.isSwimming)
        if (FreeLookCamera* tpp = freeLookCamera.Get())
            tpp->minHeight = body.Position().y + kCameraFloorAbove;
}

void ControlerPlayer::SquashOnLanding(CharacterManager& cm, float fallSpeed) {
    // A landing from a fall faster than a hop squashes the model flat for a moment; the harder
    // the fall, the flatter. Only the drawn model changes, never the capsule.
    constexpr float kHopSpeed = 4.0f, kHardSpeed = 14.0f, kMaxSquash = 0.22f, kSeconds = 0.24f;
    float k = std::clamp((-fallSpeed - kHopSpeed) / (kHardSpeed - kHopSpeed), 0.0f, 1.0f);
    Animator* model = cm.aniChar.Get();
    auto* tweens = GetEngine().GetService<TweenService>();
    if (k <= 0.0f || cm.isDie || !model || !tweens) return;
    float squash = kMaxSquash * (0.4f + 0.6f * k);
    Object& o = model->GetObject();
    o.SetLocalScale({1.0f + squash * 0.6f, 1.0f - squash, 1.0f + squash * 0.6f});
    tweens->Scale(&o, 1.0f, kSeconds).SetEase(Ease::OutBack);
}

void ControlerPlayer::EventJump() {
    CharacterManager* cm = characterManager.Get();
    GameManager* gm = GameManager::instance.Get();
    // On a ladder a jump does nothing (it is not kept for the top either).
    if (!cm || cm->isDie || !gm || !gm->isPlayGame || !canJump || cm->isLadderClimbing) return;
    cm->SetStateCharacter(StateCharacter::Jump);
    clickJump = true;
}

// --- water -------------------------------------------------------------------------------------

void ControlerPlayer::EvaluateSubmergence() {
    CharacterManager* cm = characterManager.Get();
    auto* physics = GetEngine().GetService<PhysicsSystem>();
    if (!cm || !physics) return;
    // Called from the physics step, so the step is the time that passed.
    const float dt = Clock::kFixedStep;
    float range = std::max(submergenceRange, 0.1f);
    float drag = std::clamp(waterDrag, 0.0f, 10.0f);
    float lift = std::max(buoyancy, 0.0f);

    glm::vec3 origin = cm->GetObject().Position() + kUp * submergenceOffset;
    auto hit =
        physics->Raycast(origin, -kUp, range + 1.0f, uint32_t(waterMask), QueryTriggers::Collide);
    // A miss means the probe starts below the surface. Hits below the range go negative.
    submergence = hit ? 1.0f - hit->distance / range : 1.0f;

    playerVelocity *= 1.0f - drag * submergence * dt;
    playerVelocity.y += gravityValue * 2.0f * (dt * (1.0f - lift * submergence));
    if (CharacterController* cc = cm->characterController.Get()) cc->Move(playerVelocity * dt);
}

void ControlerPlayer::ActiveSwim(bool isSwim) {
    // Out of the water (and at a reset) no swim routine outlives its buttons.
    if (!isSwim) StopRoutine(lastRoutine);
    swimButtons = isSwim;
    if (Object* jump = btnJump.Get()) jump->SetActive(!isSwim);
    if (Object* swim = btnSwimUpDown.Get()) swim->SetActive(isSwim);
}

void ControlerPlayer::ResetVelocity() {
    playerVelocity = glm::vec3(0.0f);
    submergence = 0.0f;
}

void ControlerPlayer::EventDownUpDownSwim(bool isUp) {
    // One routine at most: a second button held at once replaces the first, which would
    // otherwise run on unstoppable.
    StopRoutine(lastRoutine);
    lastRoutine = StartRoutine(RunUpDownSwim(isUp));
}

void ControlerPlayer::EventUpUpDownSwim() {
    StopRoutine(lastRoutine);
}

Routine ControlerPlayer::RunUpDownSwim(bool isUp) {
    for (;;) {
        float dt = GetEngine().DeltaTime();
        if (!isUp)
            playerVelocity.y += gravityValue * dt;  // sinks at single gravity
        else if (submergence > 0.5f)
            playerVelocity.y -= gravityValue * dt;  // rises, but never out of the water
        CharacterManager* cm = characterManager.Get();
        if (CharacterController* cc = cm ? cm->characterController.Get() : nullptr)
            cc->Move(playerVelocity * dt);
        co_await NextFrame{};
    }
}

// --- keypad ------------------------------------------------------------------------------------

void ControlerPlayer::EventSelectPassword() {
    auto* input = GetEngine().GetService<Input>();
    auto* physics = GetEngine().GetService<PhysicsSystem>();
    auto* cams = GetEngine().GetService<CameraSystem>();
    Camera* cam = cameraGame.Get();
    if (!input || !physics || !cams || !cam || !input->PointerDown()) return;
    // A tap on a button (the on-screen keypad's keys among them) is not also a tap in the world.
    if (auto* ui = GetEngine().GetService<UiSystem>(); ui && ui->PressedButtonThisFrame(0)) return;
    Ray ray = cam->ScreenPointToRay(input->PointerPosition(), cams->screen);
    // Keypad buttons may be authored as triggers; the mask keeps other volumes out anyway.
    auto hit = physics->Raycast(ray.origin, ray.direction, kPickDistance, uint32_t(layerPassword),
                                QueryTriggers::Collide);
    if (!hit || !hit->object) return;
    if (auto* key = hit->object->GetComponent<NumberPassword>())
        key->EventNumber();
    else
        LogOnce(warnedNoKey, LogLevel::Warn,
                "ControlerPlayer: '" + hit->object->Path() +
                    "' on layerPassword has no NumberPassword");
}

// --- reflection --------------------------------------------------------------------------------

void ControlerPlayer::Fields(FieldVisitor& v) {
    v("joystick", joystick);
    v("characterManager", characterManager);
    v("freeLookCamera", freeLookCamera);
    v("firstPersonCamera", firstPersonCamera);
    v("speedMove", speedMove);
    v("speedRotate", speedRotate);
    v("jumpHeight", jumpHeight);
    v("groundedPlayer", groundedPlayer);
    v("layerPassword", layerPassword);
    v("cameraGame", cameraGame);
    v("waterMask", waterMask);
    v("btnJump", btnJump);
    v("btnSwimUpDown", btnSwimUpDown);
    v("isFpp", isFpp);
    v("aniChangeCamera", aniChangeCamera);
    v("submergenceOffset", submergenceOffset);
    v("submergenceRange", submergenceRange);
    v("submergence", submergence);
    v("waterDrag", waterDrag);
    v("buoyancy", buoyancy);
    // Working fields the console may read.
    v("canJump", canJump);
    v("playerVelocity", playerVelocity);
    v("gravityValue", gravityValue);
    v("clickJump", clickJump);
    v("moveDir", moveDir);
    v("GetAxisX", GetAxisX);
    v("GetAxisY", GetAxisY);
    v("speed", speed);
}

void ControlerPlayer::Handlers(HandlerTable& t) {
    t.Add("EventJump", std::function<void()>([this] { EventJump(); }));
    t.Add("EventDownUpDownSwim",
          std::function<void(bool)>([this](bool isUp) { EventDownUpDownSwim(isUp); }));
    t.Add("EventUpUpDownSwim", std::function<void()>([this] { EventUpUpDownSwim(); }));
}

}  // namespace hs::game
