/*
 * Represents objects with colliders as bodies in the physics world. A collider owns the body: the
 * first enable builds it through the subclass's BuildShape, later enables place it afresh, and
 * destruction removes it. A Rigidbody holds only settings and reaches the body through the
 * collider on its object. CreateBody copies those settings once, so later changes need a setter
 * that talks to the world.
 */
#include "engine/physics/colliders.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_system.h"

namespace hs {

namespace {
float MaxComponent(glm::vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}
// Round shapes along Y keep round: their radius follows the larger horizontal scale.
float RadialRadius(float radius, glm::vec3 scale) {
    // Scale (2, 1, 3) turns radius 0.5 into 1.5. The absolute values accept mirrored scales, and
    // the floor keeps a zero scale from giving a zero radius.
    return std::max(radius * std::max(std::abs(scale.x), std::abs(scale.z)), 0.001f);
}
}  // namespace

void Collider::Fields(FieldVisitor& v) {
    v("isTrigger", isTrigger);
    v("center", center);
    v("friction", friction);
}

void Collider::Awake() {
    system_ = GetEngine().GetService<PhysicsSystem>();
    if (!system_) LogWarn("{} on '{}': no physics in this engine", TypeName(), GetObject().Path());
}

void Collider::CreateBody() {
    Object& o = GetObject();
    auto* rb = o.GetComponent<Rigidbody>();
    // Decided when the body is built; OnEnable relies on it later to know whether there are
    // velocities to reset.
    dynamic_ = rb != nullptr;
    glm::vec3 scale = o.LossyScale();
    BodyDesc desc;
    desc.shape = BuildShape(scale);
    desc.rotation = o.Rotation();
    // The offset is scaled along the object's own axes before it is turned. Centre (0, 1, 0) with
    // scale (1, 2, 1) becomes (0, 2, 0), and a 90 degree turn about Z then makes it (-2, 0, 0).
    desc.position = o.Position() + desc.rotation * (center * scale);
    desc.isTrigger = isTrigger;
    desc.layer = uint32_t(o.layer);
    desc.friction = friction;
    if (rb) {
        desc.motion = MotionType::Dynamic;
        desc.mass = std::max(rb->mass, 0.001f);
        desc.restitution = rb->bounciness;
        desc.linearDamping = rb->drag;
    }
    // The slot comes first because its number has to be in the description when the body is
    // created.
    userData_ = system_->AddSlot(this);
    desc.userData = userData_;
    body_ = system_->World().CreateBody(desc);
    // A kinematic body is still described as Dynamic, with its mass, and switched afterwards.
    if (rb && rb->isKinematic) system_->World().SetKinematic(body_, true);
    system_->Track(this);
    MarkSynced();
}

void Collider::OnEnable() {
    if (!system_) return;
    if (!system_->World().IsValid(body_)) {
        CreateBody();
        return;
    }
    // Coming back: start from where the object is now, at rest.
    SyncFromObject();
    // Clears the speed the body had when it was disabled, before it is enabled again.
    if (dynamic_) {
        system_->World().SetLinearVelocity(body_, glm::vec3(0));
        system_->World().SetAngularVelocity(body_, glm::vec3(0));
    }
    system_->World().SetEnabled(body_, true);
}

void Collider::OnDisable() {
    // The body is kept, so the next enable takes the re-placing path instead of building another.
    if (system_ && system_->World().IsValid(body_)) system_->World().SetEnabled(body_, false);
}

void Collider::OnDestroy() {
    if (!system_) return;
    system_->Untrack(this);
    system_->World().DestroyBody(body_);
    system_->RemoveSlot(userData_);
}

void Collider::SetTrigger(bool trigger) {
    // Stored even when there is no body yet, since CreateBody reads the field.
    isTrigger = trigger;
    if (system_ && system_->World().IsValid(body_)) system_->World().SetTrigger(body_, trigger);
}

glm::vec3 Collider::ClosestPoint(glm::vec3 point) const {
    if (!system_ || !system_->World().IsValid(body_)) return point;
    return system_->World().ClosestPoint(body_, point);
}

// Sends position and rotation only. A changed scale moves an offset centre, but the shape keeps
// the size it was built with.
void Collider::SyncFromObject() {
    // A body refused at creation takes no placing: SetTransform's own lookup tells.
    if (!system_) return;
    Object& o = GetObject();
    glm::quat r = o.Rotation();
    glm::vec3 position = o.Position();
    // Most colliders sit at their object's origin and need no world matrix for its scale.
    if (center != glm::vec3(0.0f)) position += r * (center * o.LossyScale());
    system_->World().SetTransform(body_, position, r);
    MarkSynced();
}

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("size", size);
}
Shape BoxCollider::BuildShape(glm::vec3 scale) const {
    // BoxShape takes half extents: size (2, 1, 1) with scale (1, -3, 1) gives (1, 1.5, 0.5). The
    // floor gives a flat box some thickness.
    return BoxShape{glm::max(glm::abs(size * scale) * 0.5f, glm::vec3(0.001f))};
}

void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("radius", radius);
}
Shape SphereCollider::BuildShape(glm::vec3 scale) const {
    // A sphere cannot stretch, so the largest scale axis sets its radius: 0.5 under scale (1, 2,
    // 1) becomes 1.
    return SphereShape{std::max(radius * MaxComponent(scale), 0.001f)};
}

void CapsuleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("radius", radius);
    v("height", height);
}
Shape CapsuleCollider::BuildShape(glm::vec3 scale) const {
    float r = RadialRadius(radius, scale);
    // Height covers both round caps, so it cannot be less than twice the radius. Radius 0.5 and
    // height 1 under scale (2, 1, 1) give radius 1 and height 2.
    return CapsuleShape{r, std::max(height * std::abs(scale.y), 2 * r)};
}

void CylinderCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("radius", radius);
    v("height", height);
}
Shape CylinderCollider::BuildShape(glm::vec3 scale) const {
    float r = RadialRadius(radius, scale);
    return CylinderShape{r, std::max(height * std::abs(scale.y), 0.001f)};
}

void ConvexCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v("points", points);
}
Shape ConvexCollider::BuildShape(glm::vec3 scale) const {
    // Works on a copy, so points stays unscaled for another build.
    std::vector<glm::vec3> hull = points;
    if (hull.empty()) {
        // A unit ramp: full height at +Z, floor level at -Z, centred on the origin.
        hull = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f},
                {0.5f, -0.5f, 0.5f},   {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
    }
    for (auto& p : hull) p *= scale;
    return ConvexHullShape{std::move(hull)};
}

// --- rigid bodies ---------------------------------------------------------------------------

void Rigidbody::Fields(FieldVisitor& v) {
    v("mass", mass);
    v("bounciness", bounciness);
    v("drag", drag);
    v("isKinematic", isKinematic);
}

namespace {
struct BodyAccess {
    PhysicsSystem* system;
    BodyId body;
};
BodyAccess Access(const Rigidbody& rb) {
    auto* system = rb.GetEngine().GetService<PhysicsSystem>();
    auto* collider = rb.GetObject().GetComponent<Collider>();
    // A missing collider clears the system pointer too, so callers need to test only that one.
    if (!system || !collider) return {nullptr, {}};
    return {system, collider->Body()};
}
}  // namespace

void Rigidbody::SetKinematic(bool kinematic) {
    isKinematic = kinematic;
    auto a = Access(*this);
    if (a.system && a.system->World().IsValid(a.body)) {
        // Done before the switch, so the body becomes kinematic at the object's present pose.
        // Turning kinematic off moves nothing.
        if (kinematic) GetObject().GetComponent<Collider>()->SyncFromObject();
        a.system->World().SetKinematic(a.body, kinematic);
    }
}

glm::vec3 Rigidbody::Velocity() const {
    auto a = Access(*this);
    return a.system ? a.system->World().GetLinearVelocity(a.body) : glm::vec3(0);
}

void Rigidbody::SetVelocity(glm::vec3 velocity) {
    auto a = Access(*this);
    // Without physics or a collider the request is dropped, not kept for later.
    if (a.system) a.system->World().SetLinearVelocity(a.body, velocity);
}

void Rigidbody::AddImpulse(glm::vec3 impulse) {
    auto a = Access(*this);
    if (a.system) a.system->World().AddImpulse(a.body, impulse);
}

}  // namespace hs
