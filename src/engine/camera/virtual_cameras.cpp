#include "engine/camera/virtual_cameras.h"

#include <algorithm>
#include <glm/gtx/quaternion.hpp>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/physics/physics_system.h"

namespace hs {

namespace {

glm::quat LookRotation(glm::vec3 forward) {
    if (glm::length(forward) < 1e-6f) return glm::quat(1, 0, 0, 0);
    forward = glm::normalize(forward);
    glm::vec3 up = std::abs(forward.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    return glm::quatLookAtLH(forward, up);
}

// Smooth start and end, for blends.
float EaseInOut(float t) {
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
    glm::vec3 wanted = target->Position() + glm::vec3(0, rig.x, 0) + behind * rig.y;

    if (positionDamping > 0.0f && hasSmoothed_) {
        float k = 1.0f - std::exp(-positionDamping * dt);
        smoothed_ = glm::mix(smoothed_, wanted, k);
    } else {
        smoothed_ = wanted;
        hasSmoothed_ = true;
    }
    glm::vec3 position = smoothed_;

    // A wall between the target and the camera pulls the camera in front of it.
    if (auto* physics = GetEngine().GetService<PhysicsSystem>()) {
        glm::vec3 toCam = position - focus;
        float dist = glm::length(toCam);
        if (dist > 1e-4f) {
            auto hit = physics->Raycast(focus, toCam / dist, dist, uint32_t(collideMask));
            if (hit && (!hit->object || hit->object->tag != "Character")) {
                float d = std::max(hit->distance - 0.2f, std::min(minDistance, dist));
                position = focus + toCam / dist * d;
            }
        }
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
}

CameraPose FirstPersonCamera::UpdatePose(float) {
    if (Object* target = follow.Get()) GetObject().SetPosition(target->Position() + offset);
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
    for (VirtualCamera* cam : system->VirtualCameras())
        if (cam->GetObject().ActiveInHierarchy() && (!best || cam->priority > best->priority))
            best = cam;
    Object& self = GetObject();
    if (!best || !best->Enabled()) return;  // hold the last pose
    if (best != live_.Get()) {
        from_ = {self.Position(), self.Rotation()};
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
