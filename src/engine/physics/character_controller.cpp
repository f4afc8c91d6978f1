/*
 * Keeps one capsule in the physics world in step with its object. The first enable creates the
 * capsule, disabling only switches it off, and destruction removes it. Positions flow both ways:
 * outside changes to the object are pushed to the capsule before a move, and the move's result is
 * written back. syncedVersion_, the transform version last matched, tells the two apart.
 */
#include "engine/physics/character_controller.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_system.h"

namespace hs {

void CharacterController::Fields(FieldVisitor& v) {
    v("radius", radius);
    v("height", height);
    v("center", center);
    v("slopeLimit", slopeLimit);
    v("stepOffset", stepOffset);
    v("skinWidth", skinWidth);
}

void CharacterController::Awake() {
    system_ = GetEngine().GetService<PhysicsSystem>();
    if (!system_)
        LogWarn("CharacterController on '{}': no physics in this engine", GetObject().Path());
}

void CharacterController::OnEnable() {
    if (!system_) return;
    system_->TrackCharacter(this, true);
    // A capsule from an earlier enable is reused, so the shape fields are read only when it is
    // first created. The object may have moved while disabled, hence the sync.
    if (system_->World().IsValid(id_)) {
        system_->World().SetEnabled(id_, true);
        SyncFromObject();
        return;
    }
    userData_ = system_->AddSlot(this);
    id_ = system_->World().CreateCharacter({.radius = radius,
                                            .height = height,
                                            .center = center,
                                            .skinWidth = skinWidth,
                                            .stepOffset = stepOffset,
                                            .slopeLimitDegrees = slopeLimit,
                                            .layer = uint32_t(GetObject().layer),
                                            .userData = userData_,
                                            .position = GetObject().Position()});
    // The capsule was created at the object's position, so the next sync has nothing to do until
    // the transform changes.
    syncedVersion_ = GetObject().TransformVersion();
}

void CharacterController::OnDisable() {
    if (system_ && system_->World().IsValid(id_)) system_->World().SetEnabled(id_, false);
    if (system_) system_->TrackCharacter(this, false);
}

void CharacterController::OnDestroy() {
    if (!system_) return;
    system_->TrackCharacter(this, false);
    system_->World().DestroyCharacter(id_);
    system_->RemoveSlot(userData_);
}

void CharacterController::SyncFromObject() {
    if (!system_ || !system_->World().IsValid(id_)) return;
    if (syncedVersion_ == GetObject().TransformVersion()) return;
    // Code moved the object (a respawn): the capsule follows.
    system_->World().SetPosition(id_, GetObject().Position());
    syncedVersion_ = GetObject().TransformVersion();
}

MoveResult CharacterController::Move(glm::vec3 displacement) {
    // This early exit leaves grounded_ as the last completed move set it.
    if (!system_ || !system_->World().IsValid(id_) || !IsActiveAndEnabled()) return {};
    SyncFromObject();
    MoveResult r = system_->World().Move(id_, displacement);
    grounded_ = r.below;
    GetObject().SetPosition(system_->World().GetPosition(id_));
    // Read after SetPosition, so that the next sync does not take this move for a teleport.
    syncedVersion_ = GetObject().TransformVersion();
    return r;
}

glm::vec3 CharacterController::ClosestPoint(glm::vec3 point) const {
    // Without a capsule the point itself comes back, so a distance measured to it is zero.
    if (!system_ || !system_->World().IsValid(id_)) return point;
    return system_->World().ClosestPoint(id_, point);
}

}  // namespace hs
