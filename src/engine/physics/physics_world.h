#pragma once
// The low-level physics world: bodies (static, moving, dynamic, triggers) on 32 layers, capsule
// character controllers with collide-and-slide, ray casts, closest points and buffered trigger
// and collision events. It knows nothing about scene objects; callers map bodies back to their
// own data through userData.
//
// Step order, called by the frame loop every fixed step (0.02 s):
//   1. the caller sets kinematic targets (SetTransform on Moving bodies) and moves characters;
//   2. Step(dt) integrates dynamic bodies and then rebuilds the event buffers;
//   3. the caller reads TriggerEvents() and CollisionEvents() until the next Step.
//
// Trigger protocol, per (trigger, other) pair, one row per step:
//   overlapping now | overlapping last step | event
//   yes             | no                    | Enter
//   yes             | yes                   | Stay
//   no              | yes                   | Exit
// A side that is destroyed, disabled, made non-trigger or moved to a layer that no longer
// collides counts as "not overlapping", so its Exit arrives in the next Step, naming the old id
// and userData (the id then tests invalid). Every Stay and Exit therefore follows an Enter, and
// every Enter is closed by an Exit unless the world itself is destroyed.
//
// Triggers report characters and non-static bodies (moving or dynamic); a pair where both sides
// are static bodies never reports. Triggers never block anything.

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "engine/physics/physics_types.h"
#include "engine/physics/ray_survey.h"

namespace hs {

/// Owns every body and character controller; single-threaded.
class PhysicsWorld {
public:
    /// Creates an empty world with gravity (0, -9.81, 0) and every layer pair colliding.
    PhysicsWorld();
    /// Destroys the world and everything in it; no events are reported.
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // --- World ---------------------------------------------------------------------------

    /// Sets the gravity applied to dynamic bodies (characters integrate their own).
    void SetGravity(glm::vec3 gravity);
    /// The gravity applied to dynamic bodies.
    glm::vec3 Gravity() const;
    /// Advances the simulation by dt seconds (one fixed step) and rebuilds the event buffers.
    void Step(float dt);
    /// Dynamic bodies that fall below this height are put away: frozen where they are (as by
    /// SetKinematic(true)) so nothing keeps simulating a piece that fell off the world. They
    /// come back with SetKinematic(false). Default kDefaultKillDepth.
    void SetKillDepth(float y);
    float KillDepth() const;
    static constexpr float kDefaultKillDepth = -200.0f;
    /// Static bodies moved farther than this from every character keep their broadphase
    /// bounds (and Bullet's transform) out of date until a query or step could reach them or
    /// the body is read; results are the same either way. Infinity brings every move up to
    /// date at once. Default kDefaultLagDistance.
    void SetLagDistance(float meters);
    static constexpr float kDefaultLagDistance = 16.0f;
    /// How many bodies have broadphase bounds older than their transform just now.
    size_t LaggingBodyCount() const;
    /// Trigger events of the last Step, Exits first, then Enters and Stays, in a stable order.
    std::span<const TriggerEvent> TriggerEvents() const;
    /// First contacts of dynamic bodies during the last Step.
    std::span<const CollisionEvent> CollisionEvents() const;

    // --- Layers ----------------------------------------------------------------------------

    /// Sets whether layers a and b collide (symmetric); affects blocking, contacts and triggers.
    void SetLayersCollide(uint32_t a, uint32_t b, bool collide);
    /// Whether layers a and b collide; false for layers out of range.
    bool LayersCollide(uint32_t a, uint32_t b) const;

    // --- Bodies ----------------------------------------------------------------------------

    /// Creates a body; returns an invalid id (and logs why) when the shape cannot be built.
    BodyId CreateBody(const BodyDesc& desc);
    /// Removes a body; overlapping triggers report Exit in the next Step. Stale ids are ignored.
    void DestroyBody(BodyId id);
    /// Whether id names a live body.
    bool IsValid(BodyId id) const;
    /// Number of live bodies.
    size_t BodyCount() const;

    /// Teleports a static or dynamic body; for a moving or frozen body it is the kinematic
    /// target, and the velocity that pushes dynamic bodies is derived from it at the next Step.
    void SetTransform(BodyId id, glm::vec3 position, glm::quat rotation);
    /// Current placement; the identity for a stale id.
    BodyTransform GetTransform(BodyId id) const;
    /// Makes the body a trigger (stops blocking at once) or a solid collider again.
    void SetTrigger(BodyId id, bool isTrigger);
    /// Whether the body is a trigger.
    bool IsTrigger(BodyId id) const;
    /// Disabled bodies are out of the world: no blocking, contacts, hits or trigger reports.
    void SetEnabled(BodyId id, bool enabled);
    /// Whether the body takes part in the world.
    bool IsEnabled(BodyId id) const;
    /// Moves the body to another layer.
    void SetLayer(BodyId id, uint32_t layer);
    /// The body's layer; 0 for a stale id.
    uint32_t GetLayer(BodyId id) const;
    /// The userData given at creation; 0 for a stale id.
    uint64_t GetUserData(BodyId id) const;
    /// The body's motion type as created.
    MotionType GetMotionType(BodyId id) const;
    /// Freezes a dynamic body into a kinematic one (true) or releases it (false, velocity zero).
    void SetKinematic(BodyId id, bool kinematic);
    /// True for moving bodies and for dynamic bodies currently frozen.
    bool IsKinematic(BodyId id) const;
    /// Linear velocity; for moving bodies the one derived from their last target.
    glm::vec3 GetLinearVelocity(BodyId id) const;
    /// Sets the linear velocity of a dynamic body (ignored for other kinds).
    void SetLinearVelocity(BodyId id, glm::vec3 velocity);
    /// Angular velocity in radians per second.
    glm::vec3 GetAngularVelocity(BodyId id) const;
    /// Sets the angular velocity of a dynamic body (ignored for other kinds).
    void SetAngularVelocity(BodyId id, glm::vec3 velocity);
    /// Applies an impulse at the centre of a dynamic, non-frozen body and wakes it.
    void AddImpulse(BodyId id, glm::vec3 impulse);
    /// Whether a dynamic body is at rest and no longer simulated until something touches it.
    bool IsSleeping(BodyId id) const;

    // --- Character controllers -------------------------------------------------------------

    /// Creates a capsule character controller at desc.position.
    CharacterId CreateCharacter(const CharacterDesc& desc);
    /// Removes a character; overlapping triggers report Exit in the next Step.
    void DestroyCharacter(CharacterId id);
    /// Whether id names a live character.
    bool IsValid(CharacterId id) const;
    /// Moves by a displacement with collide-and-slide, steps and slope limit; long moves are
    /// split into short sweeps, so the character never passes through walls. Only its own
    /// downward or horizontal motion reports ground: a purely horizontal move on flat ground
    /// reports below = false. Moving bodies do not carry or push the character; one that ends
    /// up inside it is resolved at the start of the next Move.
    MoveResult Move(CharacterId id, glm::vec3 displacement);
    /// Whether the last Move stood on or landed on walkable ground.
    bool IsGrounded(CharacterId id) const;
    /// Teleports the character without collision (the next Move resolves any overlap).
    void SetPosition(CharacterId id, glm::vec3 position);
    /// The character position (capsule centre minus the centre offset).
    glm::vec3 GetPosition(CharacterId id) const;
    /// A disabled character is out of the world and ignores Move.
    void SetEnabled(CharacterId id, bool enabled);
    /// Whether the character takes part in the world.
    bool IsEnabled(CharacterId id) const;
    /// Moves the character to another layer.
    void SetLayer(CharacterId id, uint32_t layer);
    /// The creation parameters with the current position.
    CharacterDesc GetDesc(CharacterId id) const;

    // --- Queries ---------------------------------------------------------------------------
    /// Exact shortcuts around Bullet's casts (on by default): rays skip convex hulls they stay
    /// clear of, and a character's move reuses the answer of a sweep it repeats. Switched off,
    /// every cast runs: the answers are the same, and tests compare the two.
    void SetCastShortcuts(bool on);

    /// Nearest hit along a ray against enabled colliders on the mask's layers; the direction
    /// need not be normalised. Colliders that contain the origin are not hit.
    std::optional<RayHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                  uint32_t layerMask = kAllLayers,
                                  QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Every hit along a ray, nearest first.
    std::vector<RayHit> RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                   uint32_t layerMask = kAllLayers,
                                   QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// The nearest hit along a ray that `accept` takes: what the first of RaycastAll's hits that
    /// it takes would be, at the cost of one Raycast (nothing beyond a taken hit is tested).
    std::optional<RayHit> RaycastFirst(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                       uint32_t layerMask, QueryTriggers triggers,
                                       const std::function<bool(const ColliderRef&)>& accept) const;
    /// For each ray what RaycastFirst would find (by distance), with the colliders near the rays
    /// gathered once: far cheaper than one cast after another for rays that run close together.
    /// With a survey, notes there what stood near the rays and what `accept` said of them (see
    /// SurveyHolds).
    std::vector<std::optional<RayHit>> RaycastFirstEach(
        std::span<const RayCast> rays, uint32_t layerMask, QueryTriggers triggers,
        const std::function<bool(const ColliderRef&)>& accept, RaySurvey* survey = nullptr) const;
    /// The same, written into `out` (one per ray): a caller casting every frame allocates nothing.
    void RaycastFirstEach(std::span<const RayCast> rays, uint32_t layerMask, QueryTriggers triggers,
                          const std::function<bool(const ColliderRef&)>& accept,
                          std::span<std::optional<RayHit>> out, RaySurvey* survey = nullptr) const;
    /// Whether the colliders near the rays of a survey are still the ones it saw, placed,
    /// layered and flagged as then, with none made since: the same rays would walk the same way,
    /// and meet the same things if the caller's filter answers for them as it did.
    bool SurveyHolds(const RaySurvey& survey) const;
    /// Whether any enabled body (characters aside) on the mask's layers may reach into the box:
    /// its broadphase bounds overlap it. A ray inside the box can only hit such a body, so a
    /// false answer spares every ray cast there.
    bool AnyBodyNear(glm::vec3 lo, glm::vec3 hi, uint32_t layerMask = kAllLayers,
                     QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Closest point on the body's collider to a point: the point itself when inside a convex
    /// collider, the nearest surface point of a triangle mesh; the point for a stale id.
    glm::vec3 ClosestPoint(BodyId id, glm::vec3 point) const;
    /// Closest point on a character's capsule (the point itself when inside).
    glm::vec3 ClosestPoint(CharacterId id, glm::vec3 point) const;

    // --- Debugging -------------------------------------------------------------------------

    /// Emits wireframe lines of every enabled collider: static grey, moving blue, dynamic
    /// green, sleeping dark green, triggers yellow, characters cyan. Disabled ones are skipped.
    void DebugDraw(
        const std::function<void(glm::vec3 from, glm::vec3 to, glm::vec3 color)>& line) const;

    struct Impl;  ///< library-side state, defined in physics_world_internal.h

private:
    std::unique_ptr<Impl> impl;
};

}  // namespace hs
