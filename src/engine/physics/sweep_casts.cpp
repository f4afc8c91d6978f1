// A character's sweep cast against each of the broadphase's candidates along it: Bullet's
// conservative advancement without turning, the casts a character keeps, and the pretest that
// tells certain misses.

#include "engine/physics/sweep_casts.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace hs {

namespace {

// The same bits: -0 and 0 count as different inputs.
bool Same(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

bool Same(const btTransform& a, const btTransform& b) {
    return Same(a.getOrigin(), b.getOrigin()) && Same(a.getBasis()[0], b.getBasis()[0]) &&
           Same(a.getBasis()[1], b.getBasis()[1]) && Same(a.getBasis()[2], b.getBasis()[2]);
}

// GJK's closest points for the capsule at `input`'s first placing against the collider at its
// second. Bullet's answer is a function of the two placings and shapes alone (each call starts
// afresh from the same axis), and a cast's last step often lands on the very bits the cast
// before it ended at: the drop that undoes a step rise and the fall after it meet the floor at
// the same height (one step in four). The last two answers are kept and such a repeat takes one.
void ClosestPoints(btGjkPairDetector& gjk, const btGjkPairDetector::ClosestPointInput& input,
                   const btCollisionObject* object, SweepMemo* memo, btPointCollector& out) {
    const btVector3& origin = input.m_transformA.getOrigin();
    if (memo)
        for (const SweepMemo::Closest& kept : memo->closest)
            if (kept.object == object && Same(kept.origin, origin) &&
                Same(kept.at, input.m_transformB)) {
                out.m_hasResult = kept.hasResult;
                out.m_distance = kept.distance;
                out.m_normalOnBInWorld = kept.normal;
                out.m_pointInWorld = kept.point;
                return;
            }
    gjk.getClosestPoints(input, out, nullptr);
    if (!memo) return;
    memo->closest[memo->nextClosest] = {origin,
                                        input.m_transformB,
                                        object,
                                        out.m_hasResult,
                                        out.m_distance,
                                        out.m_normalOnBInWorld,
                                        out.m_pointInWorld};
    memo->nextClosest = (memo->nextClosest + 1) % memo->closest.size();
}

// Time of impact of a shape moved from `from` to `to` without turning against a still convex
// shape: the conservative advancement of Bullet's continuous cast without its rotation terms,
// with one GJK solver for all its steps. A character's sweeps never turn, and this is most of
// what a character costs: Bullet's GJK starts every call from the same axis (the solver kept
// between steps does not warm-start it) and runs a second, boolean GJK before its own, so a
// call costs about 8,000 instructions.
bool CastWithoutTurning(const btConvexShape* moving, const btTransform& from, const btTransform& to,
                        const btCollisionObject* object, SweepMemo* memo,
                        btConvexCast::CastResult& result) {
    const auto* still = static_cast<const btConvexShape*>(object->getCollisionShape());
    const btTransform& at = object->getWorldTransform();
    constexpr int kMaxIterations = 64;
    constexpr btScalar kContactDistance = 0.001f;
    btVector3 velocity = from.getOrigin() - to.getOrigin();  // of the still shape, seen moving
    if (velocity.fuzzyZero()) return false;
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(moving, still, moving->getShapeType(), still->getShapeType(),
                          moving->getMargin(), still->getMargin(), &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = from;
    input.m_transformB = at;
    btPointCollector closest;
    gjk.getClosestPoints(input, closest, nullptr);
    if (!closest.m_hasResult) return false;
    btScalar lambda = 0, lastLambda = 0;
    btScalar dist = closest.m_distance + result.m_allowedPenetration;
    btVector3 normal = closest.m_normalOnBInWorld, point = closest.m_pointInWorld;
    if (velocity.dot(normal) <= SIMD_EPSILON) return false;  // moving away or along it
    for (int i = 0; dist > kContactDistance; ++i) {
        btScalar approach = velocity.dot(normal);
        if (approach <= SIMD_EPSILON) return false;
        lambda += dist / approach;
        if (lambda > 1 || lambda < 0 || lambda <= lastLambda) return false;
        lastLambda = lambda;
        input.m_transformA.getOrigin().setInterpolate3(from.getOrigin(), to.getOrigin(), lambda);
        btPointCollector step;
        simplex.reset();
        ClosestPoints(gjk, input, object, memo, step);
        if (!step.m_hasResult || i + 1 > kMaxIterations) return false;
        dist = step.m_distance + result.m_allowedPenetration;
        normal = step.m_normalOnBInWorld;
        point = step.m_pointInWorld;
    }
    result.m_fraction = lambda;
    result.m_normal = normal;
    result.m_hitPoint = point;
    return true;
}

// A sweep's cast is a function of the path and of the collider's shape and placement alone; a
// character that stands still, or walks into the same wall, casts the same again frame after
// frame (four in ten of the autoplay's casts). A repeat takes the answer kept in the character's
// record instead of running GJK again. The answers are dropped whenever a collider is created
// (a new one may take a freed one's address).
std::optional<bool> FindCast(const SweepMemo& memo, const btVector3& from, const btVector3& to,
                             const btCollisionObject* object, btConvexCast::CastResult& result) {
    const btTransform& at = object->getWorldTransform();
    for (const SweepMemo::Entry& e : memo.entries) {
        if (e.object != object || !Same(e.from, from) || !Same(e.to, to) || !Same(e.at, at))
            continue;
        if (e.hit) {
            result.m_fraction = e.fraction;
            result.m_normal = e.normal;
            result.m_hitPoint = e.point;
        }
        return e.hit;
    }
    return std::nullopt;
}

void KeepCast(SweepMemo& memo, const btVector3& from, const btVector3& to,
              const btCollisionObject* object, bool hit, const btConvexCast::CastResult& result) {
    SweepMemo::Entry& e = memo.entries[memo.next];
    memo.next = (memo.next + 1) % memo.entries.size();
    e = {from,
         to,
         object->getWorldTransform(),
         object,
         hit,
         result.m_fraction,
         result.m_normal,
         result.m_hitPoint};
}

// Whether the upright capsule swept from centre a to centre b certainly misses the collider,
// so its cast (a GJK of thousands of instructions) would find nothing: the swept capsule lies
// wholly outside one of the box's faces or the hull's planes, a centimetre or more past the
// margin. The swept axis is a parallelogram, so its four corners tell. Most rises and side
// passes that miss do so, near a ramp or a turned box whose bounds they cross.
bool SweepMisses(const btCapsuleShape* capsule, const btVector3& a, const btVector3& b,
                 const btCollisionShape* shape, const btTransform& at) {
    constexpr btScalar kPad = 0.01f;
    const btVector3 up = btVector3(0, capsule->getHalfHeight(), 0) * at.getBasis();
    const btVector3 la = at.invXform(a), lb = at.invXform(b);
    const btVector3 corners[4] = {la + up, la - up, lb + up, lb - up};
    const btScalar radius = capsule->getRadius();
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        btVector3 lo = corners[0], hi = corners[0];
        for (const btVector3& p : corners) {
            lo.setMin(p);
            hi.setMax(p);
        }
        btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
        for (int i = 0; i < 3; ++i)
            if (lo[i] - radius > half[i] + kPad || hi[i] + radius < -half[i] - kPad) return true;
        return false;
    }
    if (shape->getShapeType() != CONVEX_HULL_SHAPE_PROXYTYPE || !shape->getUserPointer())
        return false;
    for (const glm::vec4& plane : static_cast<const HullBounds*>(shape->getUserPointer())->planes) {
        btVector3 n(plane.x, plane.y, plane.z);
        btScalar nearest =
            std::min({n.dot(corners[0]), n.dot(corners[1]), n.dot(corners[2]), n.dot(corners[3])});
        if (nearest - radius > plane.w) return true;
    }
    return false;
}

}  // namespace

SweepCandidates::SweepCandidates(const btCapsuleShape* shape, const btTransform& from,
                                 const btTransform& to,
                                 btCollisionWorld::ConvexResultCallback& results, SweepMemo* memo)
    : shape(shape), from(from), to(to), results(results), memo(memo) {
    btVector3 ray = to.getOrigin() - from.getOrigin();
    btVector3 dir = ray.fuzzyZero() ? btVector3(0, 0, 0) : ray.normalized();
    for (int i = 0; i < 3; ++i) {
        m_rayDirectionInverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(ray);
}

bool SweepCandidates::process(const btBroadphaseProxy* proxy) {
    if (results.m_closestHitFraction == btScalar(0)) return false;
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!results.needsCollision(object->getBroadphaseHandle())) return true;
    const btCollisionShape* other = object->getCollisionShape();
    if (!other->isConvex()) {
        btCollisionWorld::objectQuerySingle(shape, from, to, object, other,
                                            object->getWorldTransform(), results, 0);
        return true;
    }
    btConvexCast::CastResult cast;
    cast.m_fraction = results.m_closestHitFraction;
    std::optional<bool> known =
        memo ? FindCast(*memo, from.getOrigin(), to.getOrigin(), object, cast) : std::nullopt;
    // Casts going down mostly land (nine in ten): those are not worth the pretest.
    if (memo && !known && to.getOrigin().y() >= from.getOrigin().y() &&
        SweepMisses(shape, from.getOrigin(), to.getOrigin(), other, object->getWorldTransform()))
        return true;
    bool hit = known ? *known : CastWithoutTurning(shape, from, to, object, memo, cast);
    if (!known && memo) KeepCast(*memo, from.getOrigin(), to.getOrigin(), object, hit, cast);
    if (hit && cast.m_normal.length2() > btScalar(0.0001) &&
        cast.m_fraction < results.m_closestHitFraction) {
        cast.m_normal.normalize();
        btCollisionWorld::LocalConvexResult local(object, nullptr, cast.m_normal, cast.m_hitPoint,
                                                  cast.m_fraction);
        results.addSingleResult(local, true);
    }
    return true;
}

}  // namespace hs
