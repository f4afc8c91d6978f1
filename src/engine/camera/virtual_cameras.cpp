/*
 * Computes where the main camera stands and looks. Cameras and brains enter themselves in the
 * CameraSystem on Awake; CameraBrain::Step picks one camera from that list, asks it for a pose and
 * writes the result, blended if the choice has just changed, to its own object. An enabled camera
 * answers through UpdatePose, a disabled one through HoldPose. FreeLookCamera carries a smoothed
 * position and a pulled-in distance from frame to frame, and both it and FirstPersonCamera shorten
 * their line of view with ClearDistance when a physics service exists.
 */
#include "engine/camera/virtual_cameras.h"

#include <algorithm>
#include <glm/gtx/quaternion.hpp>

#include "engine/camera/camera.h"
#include "engine/camera/view_clearance.h"
#include "engine/core/engine.h"
#include "engine/physics/physics_system.h"

namespace hs {

namespace {

// A forward shorter than 1e-6 has no direction and gives the identity rotation. Close to straight
// up or down, Z replaces Y as the up vector, because an up parallel to forward leaves the rotation
// undefined.
glm::quat LookRotation(glm::vec3 forward) {
    if (glm::length(forward) < 1e-6f) return glm::quat(1, 0, 0, 0);
    forward = glm::normalize(forward);
    glm::vec3 up = std::abs(forward.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    return glm::quatLookAtLH(forward, up);
}

// Smooth start and end, for blends.
float EaseInOut(float t) {
    // The slope is zero at both ends: 0.25 gives 0.156 and 0.5 gives 0.5. The caller clamps t to
    // 0..1 first.
    return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void VirtualCamera::Fields(FieldVisitor& v) {
    v("priority", priority);
}

void VirtualCamera::Awake() {
    if (auto* s = GetEngine().GetService<CameraSystem>()) s->Add(this);
}
void VirtualCamera::OnDestroy() {
    if (auto* s = GetEngine().GetService<CameraSystem>()) s->Remove(this);
}
void CameraBrain::Awake() {
    if (auto* s = GetEngine().GetService<CameraSystem>()) s->Add(this);
}
void CameraBrain::OnDestroy() {
    if (auto* s = GetEngine().GetService<CameraSystem>()) s->Remove(this);
}

// --- free look ------------------------------------------------------------------------------

void FreeLookCamera::Fields(FieldVisitor& v) {
    VirtualCamera::Fields(v);
    v("follow", follow);
    v("lookAt", lookAt);
    v("xAxisValue", xAxisValue);
    v("yAxisValue", yAxisValue);
    v("xAxisInput", xAxisInput);
    v("yAxisInput", yAxisInput);
    v("xMaxSpeed", xMaxSpeed);
    v("yMaxSpeed", yMaxSpeed);
    v("invertY", invertY);
    v("topRig", topRig);
    v("middleRig", middleRig);
    v("bottomRig", bottomRig);
    v("lookAtOffset", lookAtOffset);
    v("collideMask", collideMask);
    v("minDistance", minDistance);
    v("positionDamping", positionDamping);
    v("viewRadius", viewRadius);
    v("minTriggerSize", minTriggerSize);
    v("pullOutSpeed", pullOutSpeed);
    v("minHeight", minHeight);
}

glm::vec3 FreeLookCamera::Focus() const {
    Object* aim = lookAt.Get() ? lookAt.Get() : follow.Get();
    return aim ? aim->Position() + lookAtOffset : GetObject().Position();
}

std::optional<ViewSubject> FreeLookCamera::Subject() const {
    if (!follow) return std::nullopt;
    return ViewSubject{follow, Focus()};
}

float FreeLookCamera::Clear(glm::vec3 focus, glm::vec3 to) const {
    auto* physics = GetEngine().GetService<PhysicsSystem>();
    if (!physics) return glm::length(to - focus);
    return ClearDistance(*physics, focus, to,
                         {.target = follow.Get(),
                          .layerMask = uint32_t(collideMask),
                          .radius = viewRadius,
                          .minTriggerSize = minTriggerSize},
                         &clearance_);
}

float FreeLookCamera::Allowed(float clear, float dist) const {
    // Walking through a door slab leaves no clear place behind: the view goes into the slab with
    // the head (its inside is not drawn) for the moment that lasts.
    constexpr float kInsideDistance = 0.05f;
    if (clear <= 0.0f) return std::min(kInsideDistance, dist);
    // With minDistance 0.6, a clear distance of 0.3 gives 0.6 for a camera 5 away but 0.4 for one
    // 0.4 away, so the minimum does not push it beyond the place it wanted.
    return std::max(clear, std::min(minDistance, dist));
}

CameraPose FreeLookCamera::UpdatePose(float dt) {
    xAxisValue = std::fmod(xAxisValue + xAxisInput * xMaxSpeed * dt, 360.0f);
    yAxisValue =
        std::clamp(yAxisValue + (invertY ? -1.0f : 1.0f) * yAxisInput * yMaxSpeed * dt, 0.0f, 1.0f);
    Object* target = follow.Get();
    Object* aim = lookAt.Get() ? lookAt.Get() : target;
    if (!target) return {GetObject().Position(), GetObject().Rotation()};

    // Height and radius blend bottom -> middle -> top as y goes 0 -> 0.5 -> 1.
    glm::vec2 rig = yAxisValue < 0.5f ? glm::mix(bottomRig, middleRig, yAxisValue * 2.0f)
                                      : glm::mix(middleRig, topRig, (yAxisValue - 0.5f) * 2.0f);
    float yaw = glm::radians(xAxisValue);
    glm::vec3 behind(-std::sin(yaw), 0.0f, -std::cos(yaw));
    glm::vec3 focus = aim->Position() + lookAtOffset;
    // With the default rings and yAxisValue 0.25, rig is (1.3, 4.0): 1.3 above the target and 4
    // behind it, which at yaw 0 is toward -Z.
    glm::vec3 wanted = target->Position() + glm::vec3(0, rig.x, 0) + behind * rig.y;

    if (positionDamping > 0.0f && hasSmoothed_) {
        // The exponential makes the catch-up independent of frame rate: at damping 12 a 1/60 s
        // step covers about 18% of the gap, and two half steps cover as much as one whole step.
        float k = 1.0f - std::exp(-positionDamping * dt);
        smoothed_ = glm::mix(smoothed_, wanted, k);
    } else {
        smoothed_ = wanted;
        hasSmoothed_ = true;
    }
    // The height floor and the wall pull change only this copy. smoothed_ keeps the unobstructed
    // path, so damping does not restart from a pulled-in place.
    glm::vec3 position = smoothed_;
    position.y = std::max(position.y, minHeight);

    // Whatever hides the target pulls the camera in front of it at once; it eases back out.
    glm::vec3 toCam = position - focus;
    float dist = glm::length(toCam);
    if (dist > 1e-4f) {
        float allowed = Allowed(Clear(focus, position), dist);
        // Pulled to 2 with 5 allowed, the distance grows at speed 3 to 2.06 after 0.02 s; a
        // smaller allowed distance is taken in the same frame.
        if (!hasPulled_ || allowed < pulled_)
            pulled_ = allowed;
        else
            pulled_ = std::min(allowed, pulled_ + pullOutSpeed * dt);
        hasPulled_ = true;
        position = focus + toCam / dist * std::min(dist, pulled_);
        position.y = std::max(position.y, minHeight);  // easing out toward a falling target
    }
    GetObject().SetPosition(position);
    GetObject().SetRotation(LookRotation(focus - position));
    return {position, GetObject().Rotation()};
}

CameraPose FreeLookCamera::HoldPose(float dt, CameraPose held) {
    Object* target = follow.Get();
    if (!target) return held;
    glm::vec3 focus = Focus();
    glm::vec3 position = held.position;
    position.y = std::max(position.y, minHeight);
    float dist = glm::length(position - focus);
    // The default middle ring gives about 5.46, so a held camera nearer than 2.73 to the focus is
    // moved even when its view is clear.
    float ring = glm::length(middleRig);
    bool clear = Clear(focus, position) >= dist - 1e-3f;
    if (clear && dist >= 0.5f * ring && position == held.position) return held;

    // The nearest clear place on the middle ring, from the side the camera is on round.
    glm::vec3 away = position - target->Position();
    // This inverts the yaw formula used for the spots below, so a turn of 0 stays on the camera's
    // present side.
    float yaw = std::atan2(-away.x, -away.z);
    // Used when none of the eight spots is clear. The tiny Z offset keeps normalize from getting a
    // zero vector when the camera sits exactly on the focus.
    glm::vec3 goal = focus + glm::normalize(position - focus + glm::vec3(0, 0, 1e-4f)) * ring;
    for (float turn : {0.0f, 45.0f, -45.0f, 90.0f, -90.0f, 135.0f, -135.0f, 180.0f}) {
        float a = yaw + glm::radians(turn);
        glm::vec3 spot = target->Position() + glm::vec3(0, middleRig.x, 0) +
                         glm::vec3(-std::sin(a), 0.0f, -std::cos(a)) * middleRig.y;
        spot.y = std::max(spot.y, minHeight);
        if (Clear(focus, spot) >= glm::length(spot - focus) - 1e-3f) {
            goal = spot;
            break;
        }
    }
    // Step passes the shown pose back in as held on the next frame, so the swing advances by a
    // share of what remains, and it ends as soon as the early return above accepts the view, even
    // short of the goal.
    position = glm::mix(position, goal, 1.0f - std::exp(-4.0f * dt));
    // On the way there the view stays clear.
    glm::vec3 toCam = position - focus;
    float d = glm::length(toCam);
    if (d > 1e-4f) {
        position = focus + toCam / d * std::min(d, Allowed(Clear(focus, position), d));
    }
    GetObject().SetPosition(position);
    GetObject().SetRotation(LookRotation(focus - position));
    return {position, GetObject().Rotation()};
}

// --- first person ---------------------------------------------------------------------------

void FirstPersonCamera::Fields(FieldVisitor& v) {
    VirtualCamera::Fields(v);
    v("follow", follow);
    v("offset", offset);
    v("collideMask", collideMask);
}

CameraPose FirstPersonCamera::UpdatePose(float) {
    if (Object* target = follow.Get()) {
        // A low ceiling or a wall the head leans into pulls the eye down toward the chest, so
        // the view never starts inside it.
        glm::vec3 chest = target->Position() + glm::vec3(0, offset.y * 0.5f, 0);
        // With the default offset the chest is 0.8 up and the eye 1.6; if only 0.5 of the 0.8
        // between them is clear, the eye ends at 1.3.
        glm::vec3 eye = target->Position() + offset;
        if (auto* physics = GetEngine().GetService<PhysicsSystem>()) {
            float dist = glm::length(eye - chest);
            float clear = ClearDistance(*physics, chest, eye,
                                        {.target = target,
                                         .layerMask = uint32_t(collideMask),
                                         .radius = 0.1f,
                                         .margin = 0.15f});
            if (dist > 1e-4f && clear < dist) eye = chest + (eye - chest) / dist * clear;
        }
        GetObject().SetPosition(eye);
    }
    return {GetObject().Position(), GetObject().Rotation()};
}

// --- brain ----------------------------------------------------------------------------------

void CameraBrain::Fields(FieldVisitor& v) {
    v("defaultBlendTime", defaultBlendTime);
}

void CameraBrain::Step(float dt) {
    VirtualCamera* best = nullptr;
    auto* system = GetEngine().GetService<CameraSystem>();
    if (!system) return;
    // Enabled() is not tested here: a disabled camera can still win and freeze the view instead of
    // handing it to one of lower priority. On equal priority the earlier one in the list stays.
    for (VirtualCamera* cam : system->VirtualCameras())
        if (cam->GetObject().ActiveInHierarchy() && (!best || cam->priority > best->priority))
            best = cam;
    Object& self = GetObject();
    system->subject = best ? best->Subject() : std::nullopt;
    if (!best) return;
    if (!best->Enabled()) {  // hold the last pose, unless it hides what the camera watched
        // A blend interrupted by disabling stays where it is; from_ and blendTime_ are kept, so it
        // goes on if the same camera is enabled again while still live.
        if (best == live_.Get() && !IsBlending()) {
            CameraPose pose = best->HoldPose(dt, {self.Position(), self.Rotation()});
            self.SetPosition(pose.position);
            self.SetRotation(pose.rotation);
        }
        return;
    }
    if (best != live_.Get()) {
        // Starting from the pose on screen, not the old camera's, avoids a jump when the live
        // camera changes in the middle of a blend.
        from_ = {self.Position(), self.Rotation()};
        // With no previous live camera the duration is 0, which cuts at once and also skips the
        // division by blendDuration_ below.
        blendDuration_ = live_ ? defaultBlendTime : 0.0f;
        blendTime_ = 0.0f;
        live_ = Ref<VirtualCamera>(best);
    }
    CameraPose pose = best->UpdatePose(dt);
    if (blendTime_ < blendDuration_) {
        blendTime_ += dt;
        float t = EaseInOut(std::clamp(blendTime_ / blendDuration_, 0.0f, 1.0f));
        pose.position = glm::mix(from_.position, pose.position, t);
        pose.rotation = glm::slerp(from_.rotation, pose.rotation, t);
    }
    self.SetPosition(pose.position);
    self.SetRotation(pose.rotation);
}

}  // namespace hs
