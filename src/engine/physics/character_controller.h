#pragma once
// The capsule character controller as a component: Move with collide-and-slide, a grounded
// flag from the last Move, and a position that follows the object when code teleports it.
#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace hs {

class PhysicsSystem;

/// Moves its object as an upright capsule that slides along what it touches.
class CharacterController final : public Component {
    HS_COMPONENT(CharacterController)
public:
    float radius = 0.35f;
    float height = 1.8f;
    glm::vec3 center{0.0f, 0.9f, 0.0f};  ///< capsule centre above the object's origin
    float slopeLimit = 50.0f;            ///< steepest walkable slope in degrees
    float stepOffset = 0.35f;            ///< highest step climbed
    float skinWidth = 0.05f;

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Moves by a displacement; returns what was touched.
    MoveResult Move(glm::vec3 displacement);
    /// Whether the last Move touched ground below.
    bool isGrounded() const { return grounded_; }
    /// Closest point of the capsule to a world point.
    glm::vec3 ClosestPoint(glm::vec3 point) const;
    /// Places the capsule where the object is now (called before moves and steps).
    void SyncFromObject();
    CharacterId Id() const { return id_; }

private:
    PhysicsSystem* system_ = nullptr;
    CharacterId id_;
    uint64_t userData_ = 0;
    uint64_t syncedVersion_ = 0;
    bool grounded_ = false;
};

}  // namespace hs
