#pragma once
// The casts of a character's sweep (physics_character.cpp) against the broadphase's candidates
// along it. Only engine/physics includes this header.

#include <BulletCollision/NarrowPhaseCollision/btConvexCast.h>

#include "engine/physics/physics_world_internal.h"

namespace hs {

/// The broadphase's candidates along a sweep of an upright capsule from `from` to `to`, cast
/// one by one as Bullet's own sweep does; hits go to `results`. With a memo (the cast
/// shortcuts on) repeats take the kept answers and certain misses are not cast.
class SweepCandidates : public btBroadphaseRayCallback {
public:
    SweepCandidates(const btCapsuleShape* shape, const btTransform& from, const btTransform& to,
                    btCollisionWorld::ConvexResultCallback& results, SweepMemo* memo);
    bool process(const btBroadphaseProxy* proxy) override;

private:
    const btCapsuleShape* shape;
    const btTransform& from;
    const btTransform& to;
    btCollisionWorld::ConvexResultCallback& results;
    SweepMemo* memo;  // null: every cast runs
};

}  // namespace hs
