/*
 * Joins scene components to the physics world. A fixed step pushes moved colliders into the world,
 * advances it, copies the poses of dynamic bodies back to their objects and then delivers trigger
 * and collision events. The world knows a component by a userData number, which leads through the
 * slot table to its owner; events and ray queries both resolve through that table. Transform
 * reports queue tracked colliders between steps, and released slots become reusable once the step
 * has delivered its events.
 */
#include "engine/physics/physics_system.h"

#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"

namespace hs {

PhysicsSystem::PhysicsSystem(Engine& engine) : engine_(engine) {
    world_.SetGravity({0, -9.81f, 0});
    // Only colliders whose objects moved are placed again before a step: maps are mostly still.
    engine.AddTransformListener([this](Object& o) { ObjectMoved(o); });
}

// Queues the tracked colliders on the object. The queued_ flag keeps a collider from entering
// twice: an object that moves ten times between steps leaves one entry per collider. A trackIndex_
// of SIZE_MAX means the collider is not tracked.
void PhysicsSystem::ObjectMoved(Object& o) {
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        auto* c = ComponentAs<Collider>(o.ComponentAt(i));
        if (!c || c->queued_ || c->trackIndex_ == SIZE_MAX) continue;
        c->queued_ = true;
        moved_.emplace_back(c);
    }
}

PhysicsSystem::~PhysicsSystem() {
    // The engine was given a plain pointer to this system, so it has to drop it before the object
    // goes away.
    engine_.RemoveSystem(this);
}

// --- slots ----------------------------------------------------------------------------------

uint64_t PhysicsSystem::AddSlot(Component* owner) {
    // Tag and layer are copied so that they outlive the owner: a later event can still report the
    // tag after the reference is gone.
    Slot slot{Ref<Component>(owner), owner->GetObject().tag, owner->GetObject().layer};
    if (!freeSlots_.empty()) {
        uint64_t index = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[index] = std::move(slot);
        // Handles are the index plus one, which leaves 0 to mean no slot. Reusing index 4 returns
        // 5, and the first slot ever pushed returns 1.
        return index + 1;
    }
    slots_.push_back(std::move(slot));
    return slots_.size();
}

void PhysicsSystem::RemoveSlot(uint64_t userData) {
    // The slot is freed after the next step, so a leave event can still name the old owner.
    if (userData == 0 || userData > slots_.size()) return;
    // Clearing the owner at once stops events and queries from reaching it, while the tag stays in
    // the slot.
    slots_[userData - 1].owner.Reset();
    released_.push_back(userData - 1);
}

// Returns null for handle 0, for one past the table and for a slot whose owner was reset, so
// callers must check the result.
Component* PhysicsSystem::SlotOwner(uint64_t userData) const {
    if (userData == 0 || userData > slots_.size()) return nullptr;
    return slots_[userData - 1].owner.Get();
}

void PhysicsSystem::Track(Collider* c) {
    if (c->trackIndex_ != SIZE_MAX) return;
    c->trackIndex_ = tracked_.size();
    tracked_.push_back(c);
    // Whether the collider's pose is written back is decided here, when it is tracked;
    // WriteBackDynamics checks IsDynamic again before using the entry.
    if (c->IsDynamic()) dynamics_.push_back(c);
    c->GetObject().WatchTransform(true);
}

// Safe to repeat in either direction: adding a listed controller or removing an absent one changes
// nothing.
void PhysicsSystem::TrackCharacter(CharacterController* c, bool track) {
    auto it = std::find(characters_.begin(), characters_.end(), c);
    if (track && it == characters_.end()) characters_.push_back(c);
    if (!track && it != characters_.end()) characters_.erase(it);
}

void PhysicsSystem::Untrack(Collider* c) {
    if (c->trackIndex_ == SIZE_MAX) return;
    // The queue entry is nulled in place so that no pointer to the collider stays behind;
    // SyncColliders skips null entries.
    if (c->queued_) std::replace(moved_.begin(), moved_.end(), c, static_cast<Collider*>(nullptr));
    c->GetObject().WatchTransform(false);
    std::erase(dynamics_, c);
    size_t i = c->trackIndex_;
    // Removal in constant time: the last collider takes the vacated place and learns its new
    // index. Removing A from [A, B, C] gives [C, B], with C at index 0.
    tracked_[i] = tracked_.back();
    tracked_[i]->trackIndex_ = i;
    tracked_.pop_back();
    // Has to come last: when the collider was itself the last entry, the lines above have just
    // written its old index back.
    c->trackIndex_ = SIZE_MAX;
}

// --- the step -------------------------------------------------------------------------------

void PhysicsSystem::FixedStep(float dt) {
    // Placement comes before the step so the world simulates current poses, and write-back comes
    // before the events so callbacks see objects where the step left them.
    SyncColliders();
    for (CharacterController* cc : characters_)
        if (cc->IsActiveAndEnabled()) cc->SyncFromObject();
    world_.Step(dt);
    WriteBackDynamics();
    DeliverTriggers();
    DeliverCollisions();
    // Slots released during this step stay readable for its events; now they can be reused.
    for (uint64_t index : released_) {
        slots_[index] = Slot{};
        freeSlots_.push_back(index);
    }
    released_.clear();
}

void PhysicsSystem::SyncColliders() {
    // Tags are read when an event is delivered; transforms and layers follow moved objects.
    // The two lists trade places, so neither is allocated again step after step.
    std::vector<Collider*>& moved = syncing_;
    // syncing_ is empty on entry because the previous pass cleared it, so after the swap moved_
    // can collect new reports while this batch is worked through.
    moved.swap(moved_);
    moved_.clear();
    for (Collider* c : moved) {
        if (!c) continue;
        // Cleared before any early exit, otherwise ObjectMoved would never queue this collider
        // again.
        c->queued_ = false;
        // Read even when unused: an object moved before it was looked at is not reported again.
        uint64_t version = c->GetObject().TransformVersion();
        if (!c->GetObject().ActiveInHierarchy()) continue;  // OnEnable places it again
        // A simulated body gets its pose from the world, so the object's transform is pushed only
        // for static and kinematic ones. The layer check below applies to both.
        bool kinematic = !c->IsDynamic() || world_.IsKinematic(c->Body());
        if (kinematic && c->SyncedVersion() != version) c->SyncFromObject();
        Slot& slot = slots_[c->userData_ - 1];
        if (slot.layer != c->GetObject().layer) {
            slot.layer = c->GetObject().layer;
            world_.SetLayer(c->Body(), uint32_t(slot.layer));
        }
    }
    moved.clear();
}

void PhysicsSystem::WriteBackDynamics() {
    for (Collider* c : dynamics_) {
        if (!c->IsDynamic() || world_.IsKinematic(c->Body()) || !c->GetObject().ActiveInHierarchy())
            continue;
        BodyTransform t = world_.GetTransform(c->Body());
        Object& o = c->GetObject();
        o.SetRotation(t.rotation);
        // The body sits at the collider's centre, so the scaled and rotated centre offset is taken
        // off to find the object's origin. With centre (0, 1, 0), scale 2 and no rotation, a body
        // at height 5 puts the object at height 3.
        o.SetPosition(t.position - t.rotation * (c->center * o.LossyScale()));
        // Follows both setters, since they change the transform that is being marked as in step
        // with the body.
        c->MarkSynced();
    }
}

// Describes one side of an event for the other side. With a live owner the slot's tag is refreshed
// first; without one, collider and other keep their defaults and the last stored tag is used. The
// layer comes from the event itself, and an invalid handle yields a default contact.
Contact PhysicsSystem::ContactFor(uint64_t userData, const ColliderRef& ref) {
    Contact contact;
    if (userData == 0 || userData > slots_.size()) return contact;
    Slot& slot = slots_[userData - 1];
    if (Component* owner = slot.owner.Get()) {
        contact.collider = Ref<Component>(owner);
        contact.other = Ref<Object>(&owner->GetObject());
        slot.tag = owner->GetObject().tag;
    }
    contact.tag = slot.tag;
    contact.layer = int(ref.layer);
    return contact;
}

void PhysicsSystem::Send(uint64_t receiver, const Contact& contact, TriggerEventKind kind) {
    Component* owner = SlotOwner(receiver);
    if (!owner) return;
    Object& o = owner->GetObject();
    // Exit still reaches an inactive object, so a component that counted an Enter can balance it
    // when its object is switched off.
    if (!o.ActiveInHierarchy() && kind != TriggerEventKind::Exit) return;
    // The count is read afresh on each pass because a callback may add or remove components.
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        Component* c = o.ComponentAt(i);
        if (!c->IsAlive() || !c->awakeCalled()) continue;
        switch (kind) {
            case TriggerEventKind::Enter:
                c->OnTriggerEnter(contact);
                break;
            case TriggerEventKind::Stay:
                c->OnTriggerStay(contact);
                break;
            case TriggerEventKind::Exit:
                c->OnTriggerExit(contact);
                break;
        }
        // A callback may have destroyed the object, in which case its remaining components are not
        // called.
        if (!o.IsAlive()) return;
    }
}

void PhysicsSystem::DeliverTriggers() {
    // Copy: callbacks may create or destroy bodies.
    std::vector<TriggerEvent> events(world_.TriggerEvents().begin(), world_.TriggerEvents().end());
    for (const TriggerEvent& e : events) {
        // Both contacts are built before either side is told, so what the first callback does to
        // its own object cannot change the description the second side receives.
        Contact aboutOther = ContactFor(e.other.userData, e.other);
        Contact aboutTrigger = ContactFor(e.trigger.userData, e.trigger);
        Send(e.trigger.userData, aboutOther, e.kind);
        Send(e.other.userData, aboutTrigger, e.kind);
    }
}

void PhysicsSystem::DeliverCollisions() {
    // Copied for the same reason as the trigger events: callbacks may change the world while the
    // list is being walked.
    std::vector<CollisionEvent> events(world_.CollisionEvents().begin(),
                                       world_.CollisionEvents().end());
    for (const CollisionEvent& e : events) {
        Contact aboutB = ContactFor(e.b.userData, e.b);
        Contact aboutA = ContactFor(e.a.userData, e.a);
        // Point and impact speed are shared by both sides; neither is mirrored for the receiver.
        aboutA.point = aboutB.point = e.point;
        aboutA.impactSpeed = aboutB.impactSpeed = e.impactSpeed;
        // Each side receives the contact describing the other: a gets aboutB and b gets aboutA.
        // The owner is looked up per side, after the first side's callbacks have run.
        for (auto [receiver, contact] :
             {std::pair{e.a.userData, aboutB}, std::pair{e.b.userData, aboutA}}) {
            Component* owner = SlotOwner(receiver);
            if (!owner || !owner->GetObject().ActiveInHierarchy()) continue;
            Object& o = owner->GetObject();
            for (size_t i = 0; i < o.ComponentCount(); ++i)
                o.ComponentAt(i)->OnCollisionEnter(contact);
        }
    }
}

std::optional<RaycastHit> PhysicsSystem::Raycast(glm::vec3 origin, glm::vec3 direction,
                                                 float maxDistance, uint32_t layerMask,
                                                 QueryTriggers triggers) const {
    auto hit = world_.Raycast(origin, direction, maxDistance, layerMask, triggers);
    if (!hit) return std::nullopt;
    return SceneHit(*hit);
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(glm::vec3 origin, glm::vec3 direction,
                                                  float maxDistance, uint32_t layerMask,
                                                  QueryTriggers triggers) const {
    std::vector<RaycastHit> out;
    for (const RayHit& hit : world_.RaycastAll(origin, direction, maxDistance, layerMask, triggers))
        out.push_back(SceneHit(hit));
    return out;
}

// Allocating form of the overload below, with one result per ray in the same order.
std::vector<std::optional<RaycastHit>> PhysicsSystem::RaycastFirstEach(
    std::span<const RayCast> rays, uint32_t layerMask, QueryTriggers triggers,
    const std::function<bool(const Component*)>& accept, RaySurvey* survey) const {
    std::vector<std::optional<RaycastHit>> out(rays.size());
    RaycastFirstEach(rays, layerMask, triggers, accept, out, survey);
    return out;
}

// Fills out[i] for rays[i], with nullopt for a miss, so out must hold at least as many elements as
// rays.
void PhysicsSystem::RaycastFirstEach(std::span<const RayCast> rays, uint32_t layerMask,
                                     QueryTriggers triggers,
                                     const std::function<bool(const Component*)>& accept,
                                     std::span<std::optional<RaycastHit>> out,
                                     RaySurvey* survey) const {
    constexpr size_t kOnStack = 16;
    std::array<std::optional<RayHit>, kOnStack> small;
    std::vector<std::optional<RayHit>> large;
    std::span<std::optional<RayHit>> hits;
    // Small batches avoid a heap allocation: 16 rays use the array, 17 use the vector. Both
    // buffers live until the function returns, so the span stays valid.
    if (rays.size() <= kOnStack) {
        hits = std::span(small).first(rays.size());
    } else {
        large.resize(rays.size());
        hits = large;
    }
    world_.RaycastFirstEach(
        rays, layerMask, triggers,
        [this, &accept](const ColliderRef& ref) { return accept(SlotOwner(ref.userData)); }, hits,
        survey);
    for (size_t i = 0; i < rays.size(); ++i)
        out[i] = hits[i] ? std::optional(SceneHit(*hits[i])) : std::nullopt;
}

void PhysicsSystem::SurveyOwners(const RaySurvey& survey,
                                 std::vector<const Component*>& owners) const {
    // The result runs parallel to survey.refs, with null where a slot has no owner. Clearing first
    // lets a caller reuse one vector.
    owners.clear();
    for (const ColliderRef& ref : survey.refs) owners.push_back(SlotOwner(ref.userData));
}

RaycastHit PhysicsSystem::SceneHit(const RayHit& hit) const {
    // The object pointer stays null when the slot has no owner, while point, normal and distance
    // remain valid.
    RaycastHit out{hit.point, hit.normal, hit.distance, SlotOwner(hit.collider.userData), nullptr};
    if (out.collider) out.object = &out.collider->GetObject();
    return out;
}

}  // namespace hs
