#include "engine/camera/view_clearance.h"

#include <algorithm>
#include <array>
#include <cstring>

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
    // Another character's capsule (no Collider): people do not block the view.
    if (!(collider->Families() & Collider::FamilyBit())) return false;
    auto* c = static_cast<const Collider*>(collider);
    if (!c->isTrigger) return true;
    auto* box = dynamic_cast<const BoxCollider*>(c);
    return box && IsLargeDrawnTrigger(*box, desc.minTriggerSize);
}

namespace {

// To the bit: a zero's sign would be another line.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool SameQuery(const ClearanceMemo& memo, glm::vec3 from, glm::vec3 to, const ClearanceDesc& d) {
    const ClearanceDesc& m = memo.desc;
    return memo.kept && SameBits(memo.from, from) && SameBits(memo.to, to) &&
           m.target == d.target && m.layerMask == d.layerMask && SameBits(m.radius, d.radius) &&
           SameBits(m.margin, d.margin) && SameBits(m.minTriggerSize, d.minTriggerSize);
}

// Whether every collider the rays reached still hides, or not, as it did.
bool SameHiding(const PhysicsSystem& physics, ClearanceMemo& memo) {
    physics.SurveyOwners(memo.survey, memo.owners);
    const std::vector<signed char>& said = memo.survey.answers;
    for (size_t i = 0; i < memo.owners.size(); ++i)
        if (said[i] >= 0 && HidesView(memo.owners[i], memo.desc) != (said[i] > 0)) return false;
    return true;
}

}  // namespace

float ClearDistance(const PhysicsSystem& physics, glm::vec3 from, glm::vec3 to,
                    const ClearanceDesc& desc, ClearanceMemo* memo) {
    glm::vec3 line = to - from;
    float length = glm::length(line);
    if (length < 1e-4f) return length;
    // The same line among colliders that stand and hide as before is as clear as before.
    if (memo && SameQuery(*memo, from, to, desc) && physics.SurveyHolds(memo->survey) &&
        SameHiding(physics, *memo))
        return memo->clear;
    glm::vec3 dir = line / length;
    // The corners of the view's near plane, and its centre, each cast both ways: a ray that
    // starts inside a collider does not see it, so the reverse cast finds a slab around `from`.
    glm::vec3 side = glm::normalize(std::abs(dir.y) > 0.99f ? glm::cross(dir, glm::vec3(1, 0, 0))
                                                            : glm::cross(dir, glm::vec3(0, 1, 0)));
    glm::vec3 up = glm::cross(side, dir);
    const std::array<glm::vec3, 5> offsets{glm::vec3(0.0f), side * desc.radius, -side * desc.radius,
                                           up * desc.radius, -up * desc.radius};
    // Each cast forward from the near plane and back from the far end; the colliders near the
    // line are found once for all ten, and each cast stops at the nearest thing that hides.
    std::array<RayCast, 10> rays;
    for (size_t i = 0; i < offsets.size(); ++i) {
        rays[2 * i] = {{from + offsets[i], dir}, length};
        rays[2 * i + 1] = {{from + offsets[i] + line, -dir}, length};
    }
    auto hides = [&desc](const Component* collider) { return HidesView(collider, desc); };
    std::array<std::optional<RaycastHit>, rays.size()> hits;
    physics.RaycastFirstEach(rays, desc.layerMask, QueryTriggers::Collide, hides, hits,
                             memo ? &memo->survey : nullptr);
    float clear = length;
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (const auto& hit = hits[2 * i]) clear = std::min(clear, hit->distance - desc.margin);
        // Nearest from the camera's side; when the forward casts saw nothing before it, `from`
        // is inside that thing and no distance is clear.
        if (const auto& hit = hits[2 * i + 1]; hit && length - hit->distance < clear + desc.margin)
            clear = 0.0f;
    }
    clear = std::max(clear, 0.0f);
    if (memo) {
        memo->kept = memo->survey.taken;
        memo->from = from, memo->to = to, memo->desc = desc, memo->clear = clear;
    }
    return clear;
}

}  // namespace hs
