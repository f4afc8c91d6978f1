// A character's capsule against a box trigger, told from the two shapes where the answer is
// plain.

#include <algorithm>

#include "engine/physics/physics_world_internal.h"

namespace hs {

namespace {
// Within this of touching Bullet's own test decides. Farther out or in its answer is plain: its
// GJK never finds a gap smaller than the true one, and a penetration this deep gives a negative
// depth; the bounds below are exact up to float rounding, far finer than this.
constexpr btScalar kPlainGap = 0.01f;
}  // namespace

// Bullet's test measures the capsule's segment against the box shrunk by its margin, less the
// capsule's radius and the margin: the segment's distance from that core box decides.
TriggerFit CapsuleAgainstBox(const btCollisionObject& box, const btCollisionObject& capsule) {
    const auto* boxShape = static_cast<const btBoxShape*>(box.getCollisionShape());
    const auto* capsuleShape = static_cast<const btCapsuleShape*>(capsule.getCollisionShape());
    const btVector3& core = boxShape->getHalfExtentsWithoutMargin();
    if (core.x() < 0 || core.y() < 0 || core.z() < 0) return TriggerFit::Close;
    const btTransform& at = box.getWorldTransform();
    const btTransform& from = capsule.getWorldTransform();
    btVector3 half =
        from.getBasis().getColumn(capsuleShape->getUpAxis()) * capsuleShape->getHalfHeight();
    btVector3 a = at.invXform(from.getOrigin() + half);
    btVector3 b = at.invXform(from.getOrigin() - half);
    btScalar reach = capsuleShape->getRadius() + boxShape->getMargin();
    // At least the gap along one of the box's axes.
    btScalar gap = 0;
    for (int k = 0; k < 3; ++k)
        gap = std::max({gap, std::min(a[k], b[k]) - core[k], -core[k] - std::max(a[k], b[k])});
    if (gap > reach + kPlainGap) return TriggerFit::Apart;
    // At most the distance of the segment's ends and middle.
    auto distance = [&core](const btVector3& p) {
        btVector3 out(0, 0, 0);
        for (int k = 0; k < 3; ++k) out[k] = std::max(std::abs(p[k]) - core[k], btScalar(0));
        return out.length();
    };
    btScalar nearest = std::min({distance(a), distance(b), distance((a + b) * btScalar(0.5))});
    if (nearest < reach - kPlainGap) return TriggerFit::Inside;
    return TriggerFit::Close;
}

}  // namespace hs
