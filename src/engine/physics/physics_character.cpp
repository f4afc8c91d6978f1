// Capsule character controllers: collide-and-slide over convex sweeps, steps, slope limit and
// penetration recovery.
//
// One Move is split into pieces no longer than the capsule radius; each piece runs three
// passes, as a person walks:
//   up    rise by the step offset (only when standing and walking) plus any upward part;
//   side  the horizontal part, sliding along walls; a real slope under the limit may be
//         climbed, anything else (walls, edges, steep slopes) is slid along horizontally;
//   down  drop back by the rise, then by any downward part; walkable ground stops the drop,
//         steep ground is slid down.
// A step whose drop lands on ground too steep to stand on, or on an edge higher than the step
// offset, is undone and the piece is redone without it, so the step offset never climbs steep
// slopes or high ledges. A step whose side pass is blocked is tried flat as well, and the flat
// piece kept when it gets further: under a low lintel the raised capsule would not fit.
//
// Every sweep reaches one skin width further than the move and stops a skin width short of
// what it hits, so the capsule floats a skin above surfaces, starts each sweep clear of them
// and still notices ground it rests on. A fatter probe (radius + half the skin) finds
// penetration left by teleports or moving obstacles and pushes the capsule out first.
//
// Flags: below = walkable ground touched by the caller's own horizontal or downward motion
// (the drop that undoes a step rise does not count, so a purely horizontal move on flat ground
// does not report ground); sides = walls and steep slopes; above = ceilings.

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAabbUtil2.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/physics_world_internal.h"
#include "engine/physics/sweep_casts.h"

namespace hs {

namespace {

constexpr int kMaxSlides = 4;
constexpr int kMaxRecoverIterations = 4;
constexpr int kMaxPieces = 64;
constexpr float kMinMove = 1e-5f;
// Smallest cosine used to turn the skin into a back-off along a grazing move.
constexpr float kMinBackoffCosine = 0.05f;
// Surface probe: how far beyond the contact, and from how high, to look at the real face.
constexpr float kProbeOutward = 0.05f;
constexpr float kProbeHeight = 0.2f;
// Contact and surface normals this close describe the same plane (a slope, not an edge).
constexpr float kSamePlane = 0.98f;

enum class Pass { Up, Side, Down };

struct SweepHit {
    float distance = 0.0f;  // along the sweep direction
    glm::vec3 normal{0.0f};
    glm::vec3 point{0.0f};
    const btCollisionObject* object = nullptr;
};

struct SlideOutcome {
    bool hit = false;
    bool walkable = false;
    bool steep = false;
    float contactHeight = 0.0f;  // world height of the last ground contact of a drop
};

// An upright transform at `origin`. The identity basis holds the same bits as the one worked
// out from the identity quaternion, which costs a rotation's arithmetic each time.
btTransform Unturned(const btVector3& origin) {
    return btTransform(btMatrix3x3::getIdentity(), origin);
}

// The bounds of an upright capsule around `center`, as its getAabb gives them: an upright
// basis multiplies the half extents by ones and zeros, which changes no bit, so the general
// matrix work (seventy-odd instructions a call) is left out.
void UprightBounds(const btCapsuleShape& capsule, const btVector3& center, btVector3& lo,
                   btVector3& hi) {
    btScalar radius = capsule.getRadius();
    btVector3 half(radius, radius + capsule.getHalfHeight(), radius);
    lo = center - half;
    hi = center + half;
}

bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// What blocks a character: solid colliders on colliding layers, never itself.
bool Blocks(const PhysicsWorld::Impl& impl, const CharacterRecord& self,
            const btCollisionObject* other) {
    if (other == self.object.get() || !other->hasContactResponse()) return false;
    if (static_cast<ObjectKind>(other->getUserIndex2()) == ObjectKind::Probe) return false;
    return impl.Collides(self.desc.layer, static_cast<uint32_t>(other->getUserIndex3()));
}

class SweepCallback : public btCollisionWorld::ConvexResultCallback {
public:
    SweepCallback(const PhysicsWorld::Impl& impl, const CharacterRecord& self, glm::vec3 dir)
        : impl(impl), self(self), dir(dir) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Blocks(impl, self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                             bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace
                          ? result.m_hitNormalLocal
                          : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                result.m_hitNormalLocal;
        glm::vec3 normal = ToGlm(n);
        float len = glm::length(normal);
        if (len < 1e-6f) return 1;
        normal /= len;
        // Surfaces we move along or away from do not block; this is what lets a capsule
        // resting against a wall slide along it.
        if (glm::dot(normal, dir) > -1e-3f) return 1;
        if (result.m_hitFraction < m_closestHitFraction) {
            m_closestHitFraction = result.m_hitFraction;
            hit.normal = normal;
            hit.point = ToGlm(result.m_hitPointLocal);
            hit.object = result.m_hitCollisionObject;
        }
        return result.m_hitFraction;
    }

    SweepHit hit;

private:
    const PhysicsWorld::Impl& impl;
    const CharacterRecord& self;
    glm::vec3 dir;
};

class PenetrationCallback : public btCollisionWorld::ContactResultCallback {
public:
    PenetrationCallback(const PhysicsWorld::Impl& impl, const CharacterRecord& self)
        : impl(impl), self(self) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return Blocks(impl, self, other) && !(impl.castShortcuts && ClearOfProbe(other));
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int,
                             int, const btCollisionObjectWrapper*, int, int) override {
        float depth = -point.getDistance();
        if (depth <= deepest) return 0;
        // The normal points from object 1 towards object 0.
        bool probeFirst = wrap0->getCollisionObject() == self.probe.get();
        deepest = depth;
        push = ToGlm(probeFirst ? point.m_normalWorldOnB : -point.m_normalWorldOnB);
        return 0;
    }

    float deepest = 1e-4f;  // ignore touching contacts
    glm::vec3 push{0.0f};

private:
    // Whether the collider certainly stays clear of the probe, so that its contact test (a GJK
    // of thousands of instructions) cannot find the probe sunk into it: its bounds stay a
    // centimetre away, or the probe lies wholly outside one of a hull's planes. Most of the
    // colliders whose leaves reach the probe's box are clear: the ramp a skin below, a wall
    // beside.
    bool ClearOfProbe(const btCollisionObject* other) const {
        const btCollisionShape* shape = other->getCollisionShape();
        const btTransform& at = other->getWorldTransform();
        btVector3 lo, hi;
        shape->getAabb(at, lo, hi);
        // The upright probe is its axis segment grown by its radius.
        const btVector3& o = self.probe->getWorldTransform().getOrigin();
        btScalar half = self.probeShape->getHalfHeight();
        btScalar radius = self.probeShape->getRadius();
        btScalar dx = std::max({lo.x() - o.x(), o.x() - hi.x(), btScalar(0)});
        btScalar dy = std::max({lo.y() - (o.y() + half), o.y() - half - hi.y(), btScalar(0)});
        btScalar dz = std::max({lo.z() - o.z(), o.z() - hi.z(), btScalar(0)});
        btScalar reach = radius + btScalar(0.01);
        if (dx * dx + dy * dy + dz * dz > reach * reach) return true;
        if (shape->getShapeType() != CONVEX_HULL_SHAPE_PROXYTYPE || !shape->getUserPointer())
            return false;
        // The hull and its margin lie a centimetre inside each of its planes.
        glm::vec3 top = ToGlm(at.invXform(o + btVector3(0, half, 0)));
        glm::vec3 bottom = ToGlm(at.invXform(o - btVector3(0, half, 0)));
        for (const glm::vec4& plane :
             static_cast<const HullBounds*>(shape->getUserPointer())->planes) {
            glm::vec3 n(plane);
            if (std::min(glm::dot(n, top), glm::dot(n, bottom)) - radius > plane.w) return true;
        }
        return false;
    }

    const PhysicsWorld::Impl& impl;
    const CharacterRecord& self;
};

class CharacterMover {
public:
    CharacterMover(PhysicsWorld::Impl& impl, CharacterRecord& c)
        : impl(impl),
          c(c),
          skin(c.desc.skinWidth),
          cosLimit(std::cos(glm::radians(c.desc.slopeLimitDegrees))) {
        UprightBounds(*c.shape, btVector3(0, 0, 0), shapeLo, shapeHi);
    }
    ~CharacterMover() { impl.broadphase.gathered = nullptr; }
    CharacterMover(const CharacterMover&) = delete;
    CharacterMover& operator=(const CharacterMover&) = delete;

    MoveResult Move(glm::vec3 displacement) {
        MoveResult result;
        if (c.sweepMemo.colliders != impl.collidersMade)
            c.sweepMemo = {.colliders = impl.collidersMade};
        reach = glm::length(displacement) + c.desc.stepOffset + 2 * skin + 0.5f;
        // What the last move gathered still holds if nothing but this character moved in the
        // broadphase since: taking one leaf out of a tree and putting it back keeps the order
        // of all the others, and the character's own proxy never blocks it.
        if (impl.castShortcuts && c.nearby.changes == impl.broadphase.changes) {
            gathered = true;
            Publish();
        }
        glm::vec3 start = c.position;
        // The proxies near the move, gathered around the penetration probe where it starts.
        btVector3 probeLo, probeHi;
        UprightBounds(*c.probeShape, ToBt(start + c.desc.center), probeLo, probeHi);
        Gather(probeLo, probeHi);
        glm::vec3 pos = Recover(c.position);
        float length = glm::length(displacement);
        float maxPiece = std::max(c.desc.radius, 0.05f);
        int pieces = std::clamp(static_cast<int>(std::ceil(length / maxPiece)), 1, kMaxPieces);
        for (int i = 0; i < pieces; ++i) pos = MovePiece(pos, displacement / float(pieces), result);
        c.position = pos;
        c.grounded = result.below;
        result.moved = pos - start;
        return result;
    }

private:
    glm::vec3 MovePiece(glm::vec3 pos, glm::vec3 d, MoveResult& result) {
        glm::vec3 horizontal(d.x, 0, d.z);
        bool walking = glm::length(horizontal) > kMinMove;
        float step =
            c.standing && walking && d.y <= 0 ? std::max(c.desc.stepOffset - skin, 0.0f) : 0;
        MoveResult flags;
        bool standing = c.standing;
        glm::vec3 end = PieceWithStep(pos, horizontal, d.y, step, flags);
        if (step > 0 && (stepRejected || stepBlocked)) {
            // A rejected step is redone flat. A raised side pass that hit something may have
            // met what only the raised capsule touches (a lintel just above the head), so the
            // flat walk is tried too and kept when it gets further.
            bool rejected = stepRejected;
            bool steppedStanding = c.standing;
            MoveResult plainFlags;
            c.standing = standing;
            glm::vec3 plain = PieceWithStep(pos, horizontal, d.y, 0, plainFlags);
            glm::vec3 way = glm::normalize(horizontal);
            if (rejected || glm::dot(plain - end, way) > kMinMove) {
                end = plain;
                flags = plainFlags;
            } else {
                c.standing = steppedStanding;
            }
        }
        result.below |= flags.below;
        result.sides |= flags.sides;
        result.above |= flags.above;
        return end;
    }

    glm::vec3 PieceWithStep(glm::vec3 pos, glm::vec3 horizontal, float vertical, float step,
                            MoveResult& flags) {
        stepRejected = false;
        stepBlocked = false;
        glm::vec3 start = pos;
        float rise = 0;
        if (vertical > 0 || step > 0) {
            float before = pos.y;
            SlideOutcome up;
            pos = Slide(pos, {0, std::max(vertical, 0.0f) + step, 0}, Pass::Up, true, flags, up);
            rise = std::min(pos.y - before, step);
        }
        if (glm::length(horizontal) > kMinMove) {
            SlideOutcome side;
            pos = Slide(pos, horizontal, Pass::Side, true, flags, side);
            stepBlocked = step > 0 && side.hit;
        }
        if (rise > 0) {
            SlideOutcome drop;
            pos = Slide(pos, {0, -rise, 0}, Pass::Down, false, flags, drop);
            // The rise let the side pass reach over an edge; if the drop then rests on
            // something higher than a step, or too steep, the step was not one.
            float ground = start.y + c.desc.center.y - c.desc.height * 0.5f - skin;
            stepRejected =
                drop.steep || (drop.hit && drop.contactHeight - ground > c.desc.stepOffset + 1e-3f);
            if (vertical >= 0) c.standing = drop.walkable;
        }
        if (vertical < 0) {
            SlideOutcome fall;
            pos = Slide(pos, {0, vertical, 0}, Pass::Down, true, flags, fall);
            c.standing = fall.walkable;
        } else if (vertical > 0) {
            c.standing = false;
        }
        return pos;
    }

    // Collide-and-slide of one pass; reportBelow is false for the drop that undoes a step.
    glm::vec3 Slide(glm::vec3 pos, glm::vec3 delta, Pass pass, bool reportBelow, MoveResult& flags,
                    SlideOutcome& outcome) {
        glm::vec3 remaining = delta;
        glm::vec3 previousNormal(0.0f);
        for (int i = 0; i < kMaxSlides; ++i) {
            float len = glm::length(remaining);
            if (len < kMinMove) break;
            glm::vec3 dir = remaining / len;
            // Vertically, the skin above walkable slopes measures up to skin / cos(limit).
            float reach = pass == Pass::Down ? skin / std::max(cosLimit, 0.25f) : skin;
            std::optional<SweepHit> hit = Sweep(pos, dir, len + reach + 1e-3f);
            if (!hit) {
                pos += remaining;
                break;
            }
            float cosine = std::max(-glm::dot(dir, hit->normal), kMinBackoffCosine);
            float travel = std::clamp(hit->distance - skin / cosine, 0.0f, len);
            pos += dir * travel;
            outcome.hit = true;

            glm::vec3 surface = SurfaceNormal(pos, *hit);
            bool walkableGround = surface.y >= cosLimit && hit->normal.y > 0;
            glm::vec3 slideNormal = hit->normal;
            if (pass == Pass::Up) {
                flags.above = true;
                break;
            }
            if (pass == Pass::Down) {
                outcome.contactHeight = hit->point.y;
                if (walkableGround) {
                    outcome.walkable = true;
                    flags.below |= reportBelow;
                    break;
                }
                outcome.steep = true;
                flags.sides = true;
            } else {
                bool slope = walkableGround && hit->normal.y >= cosLimit &&
                             glm::dot(surface, hit->normal) >= kSamePlane;
                if (slope) {
                    flags.below = true;
                } else {
                    if (hit->normal.y < -0.1f)
                        flags.above = true;
                    else
                        flags.sides = true;
                    // Walls, edges and steep slopes never lift the character.
                    slideNormal.y = 0;
                    if (glm::length(slideNormal) < 1e-3f) break;
                    slideNormal = glm::normalize(slideNormal);
                }
            }
            glm::vec3 leftover = dir * (len - travel);
            remaining = leftover - slideNormal * glm::dot(leftover, slideNormal);
            // In a crease between two planes, follow their common line instead of
            // bouncing back into the first one.
            if (i > 0 && glm::dot(remaining, previousNormal) < 0) {
                glm::vec3 crease = glm::cross(previousNormal, slideNormal);
                if (glm::length(crease) < 1e-4f) break;
                crease = glm::normalize(crease);
                remaining = crease * glm::dot(remaining, crease);
            }
            previousNormal = slideNormal;
        }
        return pos;
    }

    std::optional<SweepHit> Sweep(glm::vec3 pos, glm::vec3 dir, float distance) {
        glm::vec3 center = pos + c.desc.center;
        btTransform from = Unturned(ToBt(center));
        btTransform to = Unturned(ToBt(center + dir * distance));
        SweepCallback callback(impl, c, dir);
        SweepCandidates candidates(c.shape.get(), from, to, callback,
                                   impl.castShortcuts ? &c.sweepMemo : nullptr);
        const btVector3 &lo = shapeLo, &hi = shapeHi;
        // The proxies the broadphase's ray test would hand over, in its order: those whose
        // leaf, grown by the capsule's bounds, the centre's path meets.
        const btVector3 &a = from.getOrigin(), &b = to.getOrigin();
        btVector3 pathLo = a, pathHi = a;
        pathLo.setMin(b);
        pathHi.setMax(b);
        Gather(pathLo + lo, pathHi + hi);
        btVector3 bounds[2];
        for (btDbvtProxy* proxy : c.nearby.proxies) {
            const btDbvtVolume& volume = proxy->leaf->volume;
            bounds[0] = volume.Mins() - hi;
            bounds[1] = volume.Maxs() - lo;
            btScalar tmin = 1;
            if (btRayAabb2(a, candidates.m_rayDirectionInverse, candidates.m_signs, bounds, tmin, 0,
                           candidates.m_lambda_max))
                candidates.process(proxy);
        }
        if (!callback.hasHit()) return std::nullopt;
        callback.hit.distance = callback.m_closestHitFraction * distance;
        return callback.hit;
    }

    // Keeps `c.nearby` holding, in the broadphase's own order, every proxy whose leaf reaches
    // into the box: one tree walk for the whole move instead of one per sweep (the tree does
    // not change while a character moves).
    void Gather(btVector3 lo, btVector3 hi) {
        const btVector3 slack(0.01f, 0.01f, 0.01f);
        btVector3& gatheredLo = c.nearby.lo;
        btVector3& gatheredHi = c.nearby.hi;
        if (gathered && (lo - slack).x() >= gatheredLo.x() && (lo - slack).y() >= gatheredLo.y() &&
            (lo - slack).z() >= gatheredLo.z() && (hi + slack).x() <= gatheredHi.x() &&
            (hi + slack).y() <= gatheredHi.y() && (hi + slack).z() <= gatheredHi.z())
            return;
        // Room for the rest of the move around the first sweep.
        btVector3 pad(reach, reach, reach);
        lo -= pad;
        hi += pad;
        // Grown within a move; a list kept from the last move is gathered afresh.
        if (walked) {
            lo.setMin(gatheredLo);
            hi.setMax(gatheredHi);
        }
        // The character's own proxy, which never blocks it, is left out: every sweep and
        // contact test would meet it.
        struct Collect : btBroadphaseAabbCallback {
            std::vector<btDbvtProxy*>* out;
            const void* self;
            bool process(const btBroadphaseProxy* proxy) override {
                if (proxy->m_clientObject != self)
                    out->push_back(
                        static_cast<btDbvtProxy*>(const_cast<btBroadphaseProxy*>(proxy)));
                return true;
            }
        } collect;
        std::vector<btDbvtProxy*>& nearby = c.nearby.proxies;
        nearby.clear();
        collect.out = &nearby;
        collect.self = c.object.get();
        impl.broadphase.WalkTrees(lo, hi, collect);
        gatheredLo = lo;
        gatheredHi = hi;
        gathered = walked = true;
        c.nearby.changes = impl.broadphase.changes;
        Publish();
    }

    // The penetration probe's contact tests are box queries inside the gathered box.
    void Publish() {
        impl.broadphase.gathered = &c.nearby.proxies;
        impl.broadphase.gatheredLo = c.nearby.lo;
        impl.broadphase.gatheredHi = c.nearby.hi;
    }

    // The face behind a contact: at an edge the contact normal leans toward the capsule, so a
    // short ray just past the contact, away from the capsule axis, reads the real surface.
    glm::vec3 SurfaceNormal(glm::vec3 pos, const SweepHit& hit) const {
        if (hit.normal.y > 0.9999f || hit.normal.y <= 0.0f) return hit.normal;
        glm::vec3 axis = pos + c.desc.center;
        glm::vec3 outward(hit.point.x - axis.x, 0, hit.point.z - axis.z);
        if (glm::length(outward) < 1e-4f) return hit.normal;
        outward = glm::normalize(outward);
        glm::vec3 origin = hit.point + outward * kProbeOutward + glm::vec3(0, kProbeHeight, 0);
        glm::vec3 target = origin - glm::vec3(0, 2 * kProbeHeight, 0);
        btTransform from = Unturned(ToBt(origin));
        btTransform to = Unturned(ToBt(target));
        btCollisionWorld::ClosestRayResultCallback callback(ToBt(origin), ToBt(target));
        btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(hit.object),
                                        hit.object->getCollisionShape(),
                                        hit.object->getWorldTransform(), callback);
        if (!callback.hasHit()) return hit.normal;
        glm::vec3 surface = glm::normalize(ToGlm(callback.m_hitNormalWorld));
        return surface.y < 0 ? -surface : surface;
    }

    glm::vec3 Recover(glm::vec3 pos) {
        for (int i = 0; i < kMaxRecoverIterations; ++i) {
            btTransform at = Unturned(ToBt(pos + c.desc.center));
            c.probe->setWorldTransform(at);
            PenetrationCallback callback(impl, c);
            if (impl.castShortcuts && !ProbeMeetsAny(at, callback)) break;
            impl.world.contactTest(c.probe.get(), callback);
            if (glm::length(callback.push) < 0.5f) break;
            pos += callback.push * (callback.deepest + 1e-4f);
        }
        return pos;
    }

    // Whether the probe's contact test would test any collider: false when each proxy it
    // would be handed (those of the gathered list whose leaves meet the probe's box, as
    // GatheringBroadphase::aabbTest picks them) is one the callback passes over. Most moves
    // meet none, and the test's own round of calls is then saved.
    bool ProbeMeetsAny(const btTransform& at, const PenetrationCallback& callback) const {
        const GatheringBroadphase& broadphase = impl.broadphase;
        btVector3 lo, hi;
        UprightBounds(*c.probeShape, at.getOrigin(), lo, hi);
        const btVector3 slack(0.01f, 0.01f, 0.01f);
        btVector3 outerLo = lo - slack, outerHi = hi + slack;
        if (!broadphase.gathered || outerLo.x() < broadphase.gatheredLo.x() ||
            outerLo.y() < broadphase.gatheredLo.y() || outerLo.z() < broadphase.gatheredLo.z() ||
            outerHi.x() > broadphase.gatheredHi.x() || outerHi.y() > broadphase.gatheredHi.y() ||
            outerHi.z() > broadphase.gatheredHi.z())
            return true;  // the test walks the trees
        const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
        for (btDbvtProxy* proxy : *broadphase.gathered)
            if (Intersect(proxy->leaf->volume, box) && callback.needsCollision(proxy)) return true;
        return false;
    }

    PhysicsWorld::Impl& impl;
    CharacterRecord& c;
    float skin;
    float cosLimit;
    bool stepRejected = false;
    bool stepBlocked = false;    // the stepped side pass hit something
    btVector3 shapeLo, shapeHi;  // the capsule's bounds around its centre
    bool gathered = false;       // c.nearby holds the proxies around this move
    bool walked = false;         // by a walk of the trees in this move
    float reach = 0.5f;          // how far around a sweep to gather: the move's length and a step
};

float Positive(float value, float fallback) {
    return std::isfinite(value) && value > 0 ? value : fallback;
}

}  // namespace

void GatheringBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                                   btBroadphaseAabbCallback& callback) {
    CatchUp(aabbMin, aabbMax);
    const btVector3 slack(0.01f, 0.01f, 0.01f);
    btVector3 lo = aabbMin - slack, hi = aabbMax + slack;
    if (!gathered || lo.x() < gatheredLo.x() || lo.y() < gatheredLo.y() ||
        lo.z() < gatheredLo.z() || hi.x() > gatheredHi.x() || hi.y() > gatheredHi.y() ||
        hi.z() > gatheredHi.z())
        return btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
    // What the trees' walk would hand over: the leaves overlapping the box, in the same order.
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (btDbvtProxy* proxy : *gathered)
        if (Intersect(proxy->leaf->volume, box)) callback.process(proxy);
}

MoveResult PhysicsWorld::Impl::Move(CharacterRecord& character, glm::vec3 displacement) {
    if (!Finite(displacement)) {
        Warn("Move: displacement is not finite; ignored");
        return {};
    }
    MoveResult result = CharacterMover(*this, character).Move(displacement);
    PlaceCharacterObject(character);
    return result;
}

void PhysicsWorld::Impl::AddToWorld(CharacterRecord& record) {
    if (record.inWorld || !record.enabled) return;
    world.addCollisionObject(record.object.get(), btBroadphaseProxy::KinematicFilter,
                             btBroadphaseProxy::AllFilter);
    record.inWorld = true;
}

void PhysicsWorld::Impl::RemoveFromWorld(CharacterRecord& record) {
    if (!record.inWorld) return;
    world.removeCollisionObject(record.object.get());
    record.inWorld = false;
}

void PhysicsWorld::Impl::PlaceCharacterObject(CharacterRecord& record) {
    btTransform transform = Unturned(ToBt(record.position + record.desc.center));
    record.object->setWorldTransform(transform);
    record.object->setInterpolationWorldTransform(transform);
    bool kept = record.nearby.changes == broadphase.changes;
    if (record.inWorld) {
        // What updateSingleAabb does for a collider that is not a rigid body, without its
        // detours.
        btVector3 lo, hi;
        UprightBounds(*record.shape, transform.getOrigin(), lo, hi);
        btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                            gContactBreakingThreshold);
        lo -= threshold;
        hi += threshold;
        if ((hi - lo).length2() < btScalar(1e12))
            broadphase.setAabb(record.object->getBroadphaseHandle(), lo, hi, &dispatcher);
        else
            world.updateSingleAabb(record.object.get());
    }
    // Its own proxy never blocks the character, so what it gathered still holds.
    record.nearby.changes = kept ? broadphase.changes : 0;
}

CharacterId PhysicsWorld::CreateCharacter(const CharacterDesc& desc) {
    uint32_t slot;
    if (!impl->freeCharacters.empty()) {
        slot = impl->freeCharacters.back();
        impl->freeCharacters.pop_back();
    } else {
        slot = static_cast<uint32_t>(impl->characters.size());
        impl->characters.emplace_back();
    }
    CharacterRecord& record = impl->characters[slot];
    uint32_t generation = record.generation + 1;
    record = CharacterRecord{};
    record.generation = generation;
    record.alive = true;
    record.desc = desc;
    CharacterDesc& d = record.desc;
    d.radius = Positive(d.radius, 0.5f);
    d.height = std::max(Positive(d.height, 2.0f), 2 * d.radius);
    d.skinWidth = std::max(Positive(d.skinWidth, 0.08f), 0.001f);
    d.stepOffset = std::isfinite(d.stepOffset) ? std::max(d.stepOffset, 0.0f) : 0.3f;
    d.slopeLimitDegrees =
        std::isfinite(d.slopeLimitDegrees) ? std::clamp(d.slopeLimitDegrees, 0.0f, 90.0f) : 45.0f;
    if (!Finite(d.center)) d.center = glm::vec3(0.0f);
    d.layer = impl->CheckedLayer(d.layer);
    record.position = Finite(desc.position) ? desc.position : glm::vec3(0.0f);

    float core = d.height - 2 * d.radius;
    record.shape = std::make_unique<btCapsuleShape>(d.radius, core);
    ++impl->collidersMade;
    record.probeShape = std::make_unique<btCapsuleShape>(d.radius + d.skinWidth * 0.5f, core);
    record.object = std::make_unique<btCollisionObject>();
    record.object->setCollisionShape(record.shape.get());
    record.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    record.object->setActivationState(DISABLE_DEACTIVATION);
    record.object->setUserIndex(static_cast<int>(slot));
    record.object->setUserIndex2(static_cast<int>(ObjectKind::Character));
    record.object->setUserIndex3(static_cast<int>(d.layer));
    record.probe = std::make_unique<btCollisionObject>();
    record.probe->setCollisionShape(record.probeShape.get());
    record.probe->setUserIndex(static_cast<int>(slot));
    record.probe->setUserIndex2(static_cast<int>(ObjectKind::Probe));
    record.probe->setUserIndex3(static_cast<int>(d.layer));
    impl->PlaceCharacterObject(record);
    impl->AddToWorld(record);
    return {slot + 1, generation};
}

void PhysicsWorld::DestroyCharacter(CharacterId id) {
    CharacterRecord* record = impl->Find(id);
    if (!record) return;
    impl->RemoveFromWorld(*record);
    uint32_t generation = record->generation;
    *record = CharacterRecord{};
    record->generation = generation;
    impl->freeCharacters.push_back(id.index - 1);
}

bool PhysicsWorld::IsValid(CharacterId id) const {
    return impl->Find(id) != nullptr;
}

MoveResult PhysicsWorld::Move(CharacterId id, glm::vec3 displacement) {
    CharacterRecord* record = impl->Find(id);
    if (!record) return {};
    if (!record->enabled) {
        impl->Warn("Move: the character is disabled; ignored");
        return {};
    }
    return impl->Move(*record, displacement);
}

bool PhysicsWorld::IsGrounded(CharacterId id) const {
    const CharacterRecord* record = impl->Find(id);
    return record && record->grounded;
}

void PhysicsWorld::SetPosition(CharacterId id, glm::vec3 position) {
    CharacterRecord* record = impl->Find(id);
    if (!record) return;
    if (!Finite(position)) return impl->Warn("SetPosition: position is not finite; ignored");
    record->position = position;
    record->grounded = false;
    record->standing = false;
    impl->PlaceCharacterObject(*record);
}

glm::vec3 PhysicsWorld::GetPosition(CharacterId id) const {
    const CharacterRecord* record = impl->Find(id);
    return record ? record->position : glm::vec3(0.0f);
}

void PhysicsWorld::SetEnabled(CharacterId id, bool enabled) {
    CharacterRecord* record = impl->Find(id);
    if (!record || record->enabled == enabled) return;
    record->enabled = enabled;
    if (enabled)
        impl->AddToWorld(*record);
    else
        impl->RemoveFromWorld(*record);
}

bool PhysicsWorld::IsEnabled(CharacterId id) const {
    const CharacterRecord* record = impl->Find(id);
    return record && record->enabled;
}

void PhysicsWorld::SetLayer(CharacterId id, uint32_t layer) {
    CharacterRecord* record = impl->Find(id);
    if (!record) return;
    record->desc.layer = impl->CheckedLayer(layer);
    record->object->setUserIndex3(static_cast<int>(record->desc.layer));
    record->probe->setUserIndex3(static_cast<int>(record->desc.layer));
    impl->RemoveFromWorld(*record);
    impl->AddToWorld(*record);
}

CharacterDesc PhysicsWorld::GetDesc(CharacterId id) const {
    const CharacterRecord* record = impl->Find(id);
    if (!record) return {};
    CharacterDesc desc = record->desc;
    desc.position = record->position;
    return desc;
}

}  // namespace hs
