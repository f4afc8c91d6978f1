/*
 * Turns finger drags and the look stick into camera movement. Drag events add their deltas to
 * movement, which Update takes once per frame and writes to the third-person camera's axis inputs;
 * the first-person view is turned directly from the event. StickLook runs first in Update and
 * gives way while a drag is active, so the two sources do not mix.
 */
#include "game/player/control_camera.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera/virtual_cameras.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"

namespace hs::game {

namespace {

// UI movement is y-down; looking works with up positive.
glm::vec2 LookMovement(const PointerEventData& e) {
    return {e.delta.x, -e.delta.y};
}

DragSample Sample(const PointerEventData& e) {
    return {.pressPosition = e.pressPosition, .position = e.position, .delta = LookMovement(e)};
}

// Normalised linear interpolation between two rotations, taking the short way round.
glm::quat Nlerp(glm::quat a, glm::quat b, float t) {
    // A quaternion and its negative are the same rotation; flipping b avoids blending through the
    // longer arc.
    if (glm::dot(a, b) < 0.0f) b = -b;
    return glm::normalize(a * (1.0f - t) + b * t);
}

}  // namespace

void ControlCamera::OnBeginDrag(const PointerEventData& eventData) {
    eventDataDrag = Sample(eventData);
    // Starting a drag must not turn the view, so the first sample carries no movement.
    eventDataDrag.delta = glm::vec2(0.0f);
    hasDrag = true;
    isRotate = true;
    movement = glm::vec2(0.0f);
}

void ControlCamera::OnDrag(const PointerEventData& eventData) {
    eventDataDrag = Sample(eventData);
    // Added up because several events can arrive before one Update: deltas of 3 and 2 give 5.
    movement += eventDataDrag.delta;
    TurnFirstPerson(eventDataDrag.delta);
}

void ControlCamera::TurnFirstPerson(glm::vec2 d) {
    ControlerPlayer* controller = ControlerPlayer::instance.Get();
    if (!controller || !controller->isFpp) return;
    float s = InfoPlayer::SettingSensitivity;
    float dt = GetEngine().DeltaTime();
    // Angles are in degrees: at sensitivity 1 and a 0.02 s frame, 50 pixels upward change the
    // pitch by -2. The limits must satisfy min <= max.
    xRotation = std::clamp(xRotation + dt * (-2.0f * s * d.y), minLookXNormal, maxLookXNormal);
    yRotation += dt * (2.0f * s * d.x);
    FirstPersonCamera* fpp = controller->firstPersonCamera.Get();
    if (!fpp) return;
    // Pitch is applied first and yaw second, about the vertical axis, which keeps the horizon
    // level.
    glm::quat target = glm::angleAxis(glm::radians(yRotation), glm::vec3(0, 1, 0)) *
                       glm::angleAxis(glm::radians(xRotation), glm::vec3(1, 0, 0));
    Object& view = fpp->GetObject();
    // One call covers roughly 80% of the remaining turn.
    view.SetLocalRotation(Nlerp(view.LocalRotation(), target, 0.8f));
}

void ControlCamera::OnEndDrag(const PointerEventData&) {
    isRotate = false;
    movement = glm::vec2(0.0f);
    // Update returns early once isRotate is false, so the last inputs have to be zeroed here.
    if (ControlerPlayer* controller = ControlerPlayer::instance.Get())
        if (FreeLookCamera* tpp = controller->freeLookCamera.Get())
            tpp->xAxisInput = tpp->yAxisInput = 0.0f;
}

void ControlCamera::StickLook() {
    constexpr float kStickPixelsPerSecond = 900.0f;
    Input* input = GetEngine().GetService<Input>();
    ControlerPlayer* controller = ControlerPlayer::instance.Get();
    if (!input || !controller || isRotate) return;
    FreeLookCamera* tpp = controller->freeLookCamera.Get();
    glm::vec2 stick = input->Look();
    if (glm::length(stick) < 1e-3f) {
        // Zeroed only on the frame the stick is released, not on every idle frame.
        if (stickLooking && tpp) tpp->xAxisInput = tpp->yAxisInput = 0.0f;
        stickLooking = false;
        return;
    }
    CharacterManager* cm = controller->characterManager.Get();
    GameManager* gm = GameManager::instance.Get();
    if (!cm || cm->isDie || !gm || !gm->isPlayGame || !tpp) return;
    // The same sums a drag of that many pixels this frame would give.
    glm::vec2 d = stick * kStickPixelsPerSecond * GetEngine().DeltaTime();
    float s = InfoPlayer::SettingSensitivity;
    float dt = GetEngine().DeltaTime();
    tpp->xAxisInput = s * d.x * dt;
    tpp->yAxisInput = s * d.y * dt;
    stickLooking = true;
    TurnFirstPerson(d);
}

void ControlCamera::Update() {
    StickLook();
    // The movement of this frame only: a finger held still feeds nothing.
    glm::vec2 d = movement;
    // Cleared before the checks below, so movement gathered while dead or out of play is dropped
    // instead of applied later.
    movement = glm::vec2(0.0f);
    ControlerPlayer* controller = ControlerPlayer::instance.Get();
    CharacterManager* cm = controller ? controller->characterManager.Get() : nullptr;
    GameManager* gm = GameManager::instance.Get();
    if (!controller || !cm || cm->isDie || !gm || !gm->isPlayGame || !isRotate || !hasDrag) return;
    FreeLookCamera* tpp = controller->freeLookCamera.Get();
    if (!tpp) return;
    float s = InfoPlayer::SettingSensitivity;
    float dt = GetEngine().DeltaTime();
    tpp->xAxisInput = s * d.x * dt;
    tpp->yAxisInput = s * d.y * dt;
}

void ControlCamera::Fields(FieldVisitor& v) {
    v("xRotation", xRotation);
    v("yRotation", yRotation);
    v("maxLookXNormal", maxLookXNormal);
    v("minLookXNormal", minLookXNormal);
    v("isRotate", isRotate);
}

}  // namespace hs::game
