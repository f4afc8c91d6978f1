#pragma once
// Collider components. A collider's body is created when the component is first enabled, sized
// by its object's scale, and follows the object's transform; with a Rigidbody on the same object
// it is simulated instead and writes its pose back to the object.
#include <glm/glm.hpp>

#include "engine/core/asset.h"
#include "engine/core/component.h"
#include "engine/physics/physics_types.h"

namespace hs {

class PhysicsSystem;
struct MeshData;

/// Base of the box, sphere, capsule and mesh colliders.
class Collider : public Component {
public:
    HS_FAMILY_HEAD(Collider)
    bool isTrigger = false;  ///< reports overlaps instead of blocking
    glm::vec3 center{0.0f};  ///< shape centre in the object's local space
    float friction = 0.5f;   ///< surface friction

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Makes the collider a trigger at run time; it stops blocking at once.
    void SetTrigger(bool trigger);
    /// Closest point of this collider to a world point.
    glm::vec3 ClosestPoint(glm::vec3 point) const;
    /// The body in the world (invalid before the first enable).
    BodyId Body() const { return body_; }
    /// Pushes the object's current pose to the body (after it moved).
    void SyncFromObject();
    /// True when the body has a Rigidbody on the same object.
    bool IsDynamic() const { return dynamic_; }
    /// The object's transform version the body was last placed at.
    uint64_t SyncedVersion() const { return syncedVersion_; }
    void MarkSynced() { syncedVersion_ = GetObject().TransformVersion(); }

protected:
    /// The shape in world units for the object's current scale.
    virtual Shape BuildShape(glm::vec3 scale) const = 0;

private:
    friend class PhysicsSystem;
    void CreateBody();
    PhysicsSystem* system_ = nullptr;
    size_t trackIndex_ = SIZE_MAX;
    bool queued_ = false;  // waiting in the physics system's list of moved colliders
    BodyId body_;
    uint64_t userData_ = 0;
    uint64_t syncedVersion_ = 0;
    bool dynamic_ = false;
};

/// An axis-aligned box in the object's space.
class BoxCollider final : public Collider {
    HS_COMPONENT(BoxCollider)
public:
    glm::vec3 size{1.0f};  ///< full size before the object's scale
    void Fields(FieldVisitor& v) override;

protected:
    Shape BuildShape(glm::vec3 scale) const override;
};

/// A sphere.
class SphereCollider final : public Collider {
    HS_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;
    void Fields(FieldVisitor& v) override;

protected:
    Shape BuildShape(glm::vec3 scale) const override;
};

/// A capsule along the object's Y axis.
class CapsuleCollider final : public Collider {
    HS_COMPONENT(CapsuleCollider)
public:
    float radius = 0.5f;
    float height = 2.0f;  ///< full height including caps
    void Fields(FieldVisitor& v) override;

protected:
    Shape BuildShape(glm::vec3 scale) const override;
};

/// A cylinder along the object's Y axis.
class CylinderCollider final : public Collider {
    HS_COMPONENT(CylinderCollider)
public:
    float radius = 0.5f;
    float height = 1.0f;
    void Fields(FieldVisitor& v) override;

protected:
    Shape BuildShape(glm::vec3 scale) const override;
};

/// A ramp (wedge) or any convex hull given by points in the object's space.
class ConvexCollider final : public Collider {
    HS_COMPONENT(ConvexCollider)
public:
    std::vector<glm::vec3> points;  ///< hull points; empty: a unit ramp rising toward +Z
    void Fields(FieldVisitor& v) override;

protected:
    Shape BuildShape(glm::vec3 scale) const override;
};

/// A simulated body for the collider on the same object.
class Rigidbody final : public Component {
    HS_COMPONENT(Rigidbody)
public:
    float mass = 1.0f;
    float bounciness = 0.1f;
    float drag = 0.05f;
    bool isKinematic = false;  ///< frozen: follows its object instead of falling

    void Fields(FieldVisitor& v) override;
    /// Freezes (true) or frees (false) the body.
    void SetKinematic(bool kinematic);
    glm::vec3 Velocity() const;
    void SetVelocity(glm::vec3 v);
    void AddImpulse(glm::vec3 impulse);
};

}  // namespace hs
