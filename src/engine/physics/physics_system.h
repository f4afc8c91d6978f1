#pragma once
// The scene side of physics: colliders, rigid bodies and character controllers are components;
// PhysicsSystem keeps their bodies in step with their objects, runs the fixed step and delivers
// trigger and collision callbacks to every component on both objects.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics_world.h"

namespace hs {

class Collider;

/// A ray hit in scene terms.
struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
    Component* collider = nullptr;  ///< the Collider or CharacterController hit
    Object* object = nullptr;       ///< its object
};

/// Runs the physics world for one engine (a service and a system).
class PhysicsSystem final : public EngineSystem {
public:
    explicit PhysicsSystem(Engine& engine);
    ~PhysicsSystem() override;

    PhysicsWorld& World() { return world_; }
    void FixedStep(float dt) override;

    /// Nearest hit on the mask's layers; triggers count only when asked.
    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      uint32_t layerMask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// Every hit along the ray, nearest first.
    std::vector<RaycastHit> RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                       uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Ignore) const;
    /// For each ray the nearest hit that `accept` takes (given the Collider or CharacterController
    /// hit, null for one whose component is gone): RaycastAll's first such hit, for the price of
    /// one broadphase box query for all the rays (see PhysicsWorld::RaycastFirstEach).
    /// With a survey, notes there what stood near the rays (see SurveyHolds).
    std::vector<std::optional<RaycastHit>> RaycastFirstEach(
        std::span<const RayCast> rays, uint32_t layerMask, QueryTriggers triggers,
        const std::function<bool(const Component*)>& accept, RaySurvey* survey = nullptr) const;
    /// The same, written into `out` (one per ray); batches of up to 16 rays allocate nothing.
    void RaycastFirstEach(std::span<const RayCast> rays, uint32_t layerMask, QueryTriggers triggers,
                          const std::function<bool(const Component*)>& accept,
                          std::span<std::optional<RaycastHit>> out,
                          RaySurvey* survey = nullptr) const;
    /// Whether the colliders near a survey's rays stand as it saw them (PhysicsWorld::SurveyHolds).
    bool SurveyHolds(const RaySurvey& survey) const { return world_.SurveyHolds(survey); }
    /// The Collider or CharacterController of each collider a survey saw (null for one gone),
    /// what `accept` was asked about.
    void SurveyOwners(const RaySurvey& survey, std::vector<const Component*>& owners) const;
    /// Whether any collider on the mask's layers may reach into the box (see PhysicsWorld).
    bool AnyColliderNear(glm::vec3 lo, glm::vec3 hi, uint32_t layerMask = kAllLayers,
                         QueryTriggers triggers = QueryTriggers::Ignore) const {
        return world_.AnyBodyNear(lo, hi, layerMask, triggers);
    }
    /// Shows collider wireframes through a line callback.
    void DebugDraw(const std::function<void(glm::vec3, glm::vec3, glm::vec3)>& line) const {
        world_.DebugDraw(line);
    }

    /// Slot bookkeeping for colliders and controllers (userData is slot + 1).
    uint64_t AddSlot(Component* owner);
    void RemoveSlot(uint64_t userData);
    Component* SlotOwner(uint64_t userData) const;
    /// Remembers a collider that must follow its object's transform.
    void Track(Collider* collider);
    void Untrack(Collider* collider);
    /// Remembers a character controller to place before each step.
    void TrackCharacter(class CharacterController* controller, bool track);

private:
    struct Slot {
        Ref<Component> owner;
        std::string tag;  // last known tag and layer, for events that name a destroyed object
        int layer = 0;
    };
    RaycastHit SceneHit(const RayHit& hit) const;
    void SyncColliders();
    void ObjectMoved(Object& object);
    void WriteBackDynamics();
    void DeliverTriggers();
    void DeliverCollisions();
    Contact ContactFor(uint64_t userData, const ColliderRef& ref);
    void Send(uint64_t receiver, const Contact& contact, TriggerEventKind kind);

    Engine& engine_;
    PhysicsWorld world_;
    std::vector<Slot> slots_;
    std::vector<uint64_t> freeSlots_;
    std::vector<Collider*> tracked_;
    std::vector<Collider*> dynamics_;  // tracked colliders with a rigid body
    // Colliders whose object moved since the last step; Untrack clears a destroyed one's entry.
    std::vector<Collider*> moved_;
    std::vector<Collider*> syncing_;  // the list being synced, kept for its capacity
    std::vector<class CharacterController*> characters_;
    std::vector<uint64_t> released_;  // slots freed after the next step's events
};

}  // namespace hs
