#pragma once
// Value types of the physics world: handles, shapes, creation descriptions, query results and
// events. Nothing here depends on the physics library, so game code may include it freely.

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/geometry.h"

namespace hs {

/// Layer mask that selects every layer.
inline constexpr uint32_t kAllLayers = 0xffffffffu;

/// Generation-checked handle of a body; a default-constructed or destroyed one is invalid.
struct BodyId {
    uint32_t index = 0;       ///< slot + 1, so zero can mean "none"
    uint32_t generation = 0;  ///< bumped when the slot is reused
    friend bool operator==(BodyId, BodyId) = default;
};

/// Generation-checked handle of a character controller.
struct CharacterId {
    uint32_t index = 0;       ///< slot + 1, so zero can mean "none"
    uint32_t generation = 0;  ///< bumped when the slot is reused
    friend bool operator==(CharacterId, CharacterId) = default;
};

/// Box given by its half extents along the local axes.
struct BoxShape {
    glm::vec3 halfExtents{0.5f};  ///< half size along x, y, z
};

/// Sphere around the body origin.
struct SphereShape {
    float radius = 0.5f;  ///< sphere radius
};

/// Capsule along the local Y axis; height is the full height including both caps.
struct CapsuleShape {
    float radius = 0.5f;  ///< cap radius
    float height = 2.0f;  ///< full height; below 2 * radius the capsule becomes a sphere
};

/// Cylinder along the local Y axis.
struct CylinderShape {
    float radius = 0.5f;  ///< radius
    float height = 1.0f;  ///< full height
};

/// Convex hull of a point cloud in local space.
struct ConvexHullShape {
    std::vector<glm::vec3> points;  ///< at least one point; the hull is built around them
};

/// Triangle mesh in local space; meant for static and moving bodies (a dynamic body uses the
/// convex hull of the vertices instead).
struct TriangleMeshShape {
    std::vector<glm::vec3> vertices;  ///< vertex positions
    std::vector<uint32_t> indices;    ///< three per triangle, each below vertices.size()
};

/// Collision shape of a body.
using Shape = std::variant<BoxShape, SphereShape, CapsuleShape, CylinderShape, ConvexHullShape,
                           TriangleMeshShape>;

/// Returns an empty string when the shape can be built, otherwise what is wrong with it.
[[nodiscard]] std::string ValidateShape(const Shape& shape);

/// How a body moves.
enum class MotionType : uint8_t {
    Static,   ///< never moves except by SetTransform (a teleport)
    Moving,   ///< kinematic: follows the transform set each frame and pushes dynamic bodies
    Dynamic,  ///< simulated under gravity, contacts and impulses
};

/// Creation parameters of a body.
struct BodyDesc {
    Shape shape = BoxShape{};                ///< collision shape, built around the body origin
    glm::vec3 position{0.0f};                ///< world position of the body origin
    glm::quat rotation{1, 0, 0, 0};          ///< world rotation
    MotionType motion = MotionType::Static;  ///< static, kinematic or dynamic
    float mass = 1.0f;                       ///< dynamic bodies only; must be positive
    float friction = 0.5f;                   ///< Coulomb friction coefficient
    float restitution = 0.0f;                ///< bounciness in [0, 1]
    float linearDamping = 0.0f;              ///< velocity loss per second in [0, 1]
    float angularDamping = 0.05f;            ///< spin loss per second in [0, 1]
    bool isTrigger = false;                  ///< reports overlaps instead of blocking
    uint32_t layer = 0;                      ///< collision layer in [0, kLayerCount)
    uint64_t userData = 0;                   ///< caller's value, handed back in hits and events
    bool enabled = true;                     ///< disabled bodies neither block nor report
};

/// Creation parameters of a capsule character controller (always upright, up axis Y).
struct CharacterDesc {
    float radius = 0.5f;              ///< capsule radius
    float height = 2.0f;              ///< full capsule height including caps
    glm::vec3 center{0, 1, 0};        ///< capsule centre relative to the character position
    float skinWidth = 0.08f;          ///< gap kept to surfaces; contacts within it still count
    float stepOffset = 0.3f;          ///< highest step the character walks onto
    float slopeLimitDegrees = 45.0f;  ///< steepest slope the character walks up
    uint32_t layer = 0;               ///< collision layer in [0, kLayerCount)
    uint64_t userData = 0;            ///< caller's value, handed back in hits and events
    glm::vec3 position{0.0f};         ///< initial position
};

/// What a character touched during one Move.
struct MoveResult {
    bool below = false;     ///< stood on or landed on walkable ground
    bool sides = false;     ///< touched a wall or a slope too steep to walk
    bool above = false;     ///< touched a ceiling
    glm::vec3 moved{0.0f};  ///< the displacement actually made
};

/// Whether ray casts see trigger volumes.
enum class QueryTriggers : uint8_t {
    Ignore,   ///< triggers are transparent
    Collide,  ///< triggers are hit like solid colliders
};

/// A body or a character, as seen by hits and events. Exactly one of the ids is valid.
struct ColliderRef {
    BodyId body;            ///< valid when the collider is a body
    CharacterId character;  ///< valid when the collider is a character controller
    uint64_t userData = 0;  ///< the userData given at creation
    uint32_t layer = 0;     ///< the collider's layer at the time of the hit or event
    bool IsCharacter() const { return character.index != 0; }  ///< true for a controller
};

/// A ray to cast as far as maxDistance; the direction need not be normalised.
struct RayCast {
    Ray ray;
    float maxDistance = 0.0f;
};

/// The nearest hit of a ray.
struct RayHit {
    glm::vec3 point{0.0f};   ///< world position of the hit
    glm::vec3 normal{0.0f};  ///< surface normal at the hit, facing the ray
    float distance = 0.0f;   ///< distance from the ray origin
    ColliderRef collider;    ///< what was hit
};

/// Phase of a trigger overlap.
enum class TriggerEventKind : uint8_t {
    Enter,  ///< first step of an overlap
    Stay,   ///< every later step while it lasts
    Exit,   ///< first step after it ended, or after either side was destroyed or disabled
};

/// A trigger overlap phase, reported after a step.
struct TriggerEvent {
    TriggerEventKind kind = TriggerEventKind::Enter;  ///< enter, stay or exit
    ColliderRef trigger;  ///< the trigger body (for two triggers, the lower id)
    ColliderRef other;    ///< the body or character inside it
};

/// First contact of a dynamic body with a solid collider, reported after a step.
struct CollisionEvent {
    ColliderRef a;                     ///< the dynamic body (the lower id if both are dynamic)
    ColliderRef b;                     ///< what it touched
    glm::vec3 point{0.0f};             ///< a contact point in world space
    glm::vec3 normal{0.0f};            ///< contact normal pointing from b to a
    glm::vec3 relativeVelocity{0.0f};  ///< velocity of a relative to b before the step
    float impactSpeed = 0.0f;          ///< approach speed along the normal, >= 0
};

/// A body's world placement.
struct BodyTransform {
    glm::vec3 position{0.0f};        ///< world position of the body origin
    glm::quat rotation{1, 0, 0, 0};  ///< world rotation
};

}  // namespace hs
