#include "engine/camera/view_clearance.h"

#include <algorithm>
#include <array>

#include "engine/core/object.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"
#include "engine/render/render_components.h"

namespace hs {

namespace {

bool IsPartOf(const Object* object, const Object* root) {
    for (const Object* o = object; o; o = o->Parent())
        if (o == root) return true;
    return false;
}

// A trigger hides when its object draws something and its box spans at least the given size in
// two of its three directions: a door slab, not a coin, a checkpoint pad or an unseen volume.
bool IsLargeDrawnTrigger(const BoxCollider& box, float minSize) {
    const Object& o = box.GetObject();
    auto* renderer = o.GetComponent<MeshRenderer>();
    if (!renderer || !renderer->Enabled() || !renderer->mesh) return false;
    glm::vec3 extent = glm::abs(box.size * o.LossyScale());
    std::array<float, 3> e{extent.x, extent.y, extent.z};
    std::sort(e.begin(), e.end());
    return e[1] >= minSize;
}

}  // namespace

bool HidesView(const Component* collider, const ClearanceDesc& desc) {
    if (!collider) return false;
    const Object& object = collider->GetObject();
    if (object.tag == "Character" || IsPartOf(&object, desc.target)) return false;
    auto* c = dynamic_cast<const Collider*>(collider);
    if (!c) return false;  // another character's capsule: people do not block the view
    if (!c->isTrigger) return true;
    auto* box = dynamic_cast<const BoxCollider*>(c);
    return box && IsLargeDrawnTrigger(*box, desc.minTriggerSize);
}

float ClearDistance(const PhysicsSystem& physics, glm::vec3 from, glm::vec3 to,
                    const ClearanceDesc& desc) {
    glm::vec3 line = to - from;
    float length = glm::length(line);
    if (length < 1e-4f) return length;
    glm::vec3 dir = line / length;
    // The corners of the view's near plane, and its centre, each cast both ways: a ray that
    // starts inside a collider does not see it, so the reverse cast finds a slab around `from`.
    glm::vec3 side = glm::normalize(std::abs(dir.y) > 0.99f ? glm::cross(dir, glm::vec3(1, 0, 0))
                                                            : glm::cross(dir, glm::vec3(0, 1, 0)));
    glm::vec3 up = glm::cross(side, dir);
    const std::array<glm::vec3, 5> offsets{glm::vec3(0.0f), side * desc.radius, -side * desc.radius,
                                           up * desc.radius, -up * desc.radius};
    // Most frames nothing but the character is near the line: one box test spares the ten casts.
    const glm::vec3 reach(desc.radius + 1e-3f);
    if (!physics.AnyColliderNear(glm::min(from, to) - reach, glm::max(from, to) + reach,
                                 desc.layerMask, QueryTriggers::Collide))
        return length;
    float clear = length;
    for (glm::vec3 offset : offsets) {
        glm::vec3 a = from + offset;
        for (const RaycastHit& hit :
             physics.RaycastAll(a, dir, length, desc.layerMask, QueryTriggers::Collide))
            if (HidesView(hit.collider, desc)) {
                clear = std::min(clear, hit.distance - desc.margin);
                break;
            }
        for (const RaycastHit& hit :
             physics.RaycastAll(a + line, -dir, length, desc.layerMask, QueryTriggers::Collide))
            if (HidesView(hit.collider, desc)) {
                // Nearest from the camera's side; when the forward casts saw nothing before it,
                // `from` is inside that thing and no distance is clear.
                if (length - hit.distance < clear + desc.margin) clear = 0.0f;
                break;
            }
    }
    return std::max(clear, 0.0f);
}

}  // namespace hs
