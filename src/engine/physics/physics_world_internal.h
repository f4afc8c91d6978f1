#pragma once
// Library-side state of PhysicsWorld, shared by its three source files (bodies and events,
// character controllers, queries). Only engine/physics includes this header.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/physics/physics_world.h"

namespace hs {

inline btVector3 ToBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
inline glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

/// What a btCollisionObject stands for; stored in its userIndex2 (userIndex holds the slot,
/// userIndex3 the layer).
enum class ObjectKind : int { Body = 1, Character = 2, Probe = 3 };

/// Orders colliders in event pairs: characters after bodies, then by slot and generation.
using ColliderKey = uint64_t;
/// An unordered pair of colliders, smaller key first except for (trigger, other) pairs.
using PairKey = std::pair<ColliderKey, ColliderKey>;

/// Planes around a convex hull, in its own frame, each pushed out past the hull by its margin
/// and a little more: a ray that stays outside one of them cannot touch the hull, so Bullet's
/// convex cast against it (thousands of instructions, and most of the camera's rays that reach
/// a ramp's bounds pass over its slope) need not run. The shape's user pointer names them.
struct HullBounds {
    std::vector<glm::vec4> planes;  // unit normal, and the largest normal . point plus the pad
};

/// Whether the ray from o along the unit direction d, up to `limit`, stays outside the hull's
/// planes (then it misses the hull).
bool RayMissesHull(const HullBounds& bounds, glm::vec3 o, glm::vec3 d, float limit);

/// How a character's capsule lies against a box trigger.
enum class TriggerFit { Inside, Apart, Close };
/// Inside or Apart when the shapes alone tell, far enough from touching that Bullet's contact
/// test (about 13,000 instructions a pair, mostly GJK and EPA) would say the same; Close when
/// the test must decide.
TriggerFit CapsuleAgainstBox(const btCollisionObject& box, const btCollisionObject& capsule);

/// A body slot. The Bullet objects live as long as the body; the mesh arrays back the shape.
struct BodyRecord {
    uint32_t generation = 0;
    bool alive = false;
    bool inWorld = false;
    bool enabled = true;
    bool isTrigger = false;
    bool frozen = false;  // a dynamic body made kinematic
    MotionType motion = MotionType::Static;
    uint32_t layer = 0;
    uint64_t userData = 0;
    float mass = 0.0f;
    uint32_t treeStamp = 0;  // equals StaticTree::stamp while the static tree holds this body
    bool loose = false;      // a static body waiting in StaticTree::loose
    // Index in Impl::lagging while the broadphase still holds older bounds than lagLo..lagHi,
    // the bounds of the body's transform; -1 while the broadphase is up to date.
    int32_t lagIndex = -1;
    btVector3 lagLo{0, 0, 0}, lagHi{0, 0, 0};
    // The pose last given to a body that is not simulated (CreateBody, SetTransform). While
    // `pending`, a static far from every character, it has not reached the Bullet body yet and
    // lagLo..lagHi are not measured (Impl::Settle); the body is lagging meanwhile.
    glm::vec3 placedPosition{0.0f};
    glm::quat placedRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool pending = false;
    // No bounds of the body reach farther than this from its origin, whatever its rotation.
    float reach = 0.0f;
    btVector3 inertia{0, 0, 0};
    btVector3 preStepVelocity{0, 0, 0};
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<HullBounds> hullBounds;  // convex hulls only
    std::unique_ptr<btDefaultMotionState> motionState;
    std::unique_ptr<btRigidBody> body;
};

/// A character's last sweep casts and what they found (FindCast in physics_character.cpp).
struct SweepMemo {
    struct Entry {
        btVector3 from{0, 0, 0}, to{0, 0, 0};
        btTransform at = btTransform::getIdentity();
        const btCollisionObject* object = nullptr;
        bool hit = false;
        btScalar fraction = 0;
        btVector3 normal{0, 0, 0}, point{0, 0, 0};
    };
    std::array<Entry, 2> entries{};  // two catch all but a handful of the repeats
    size_t next = 0;
    /// A GJK answer for the capsule placed at `origin` against a collider (ClosestPoints in
    /// sweep_casts.cpp).
    struct Closest {
        btVector3 origin{0, 0, 0};
        btTransform at = btTransform::getIdentity();
        const btCollisionObject* object = nullptr;
        bool hasResult = false;
        btScalar distance = 0;
        btVector3 normal{0, 0, 0}, point{0, 0, 0};
    };
    std::array<Closest, 2> closest{};
    size_t nextClosest = 0;
    uint64_t colliders = 0;  // Impl::collidersMade when the entries were kept
};

/// The proxies near a character's move but its own, in the broadphase's own order, and the box
/// they were gathered for (CharacterMover::Gather in physics_character.cpp). The next move starts
/// from them while nothing in the broadphase has changed since but the character's own placing.
struct NearbyProxies {
    std::vector<btDbvtProxy*> proxies;
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
    uint64_t changes = 0;  // GatheringBroadphase::changes the list is good for; 0: none
};

/// A character slot: an upright capsule placed in the world so rays and triggers see it, and
/// a slightly fatter probe used only to find and resolve penetration.
struct CharacterRecord {
    uint32_t generation = 0;
    bool alive = false;
    bool inWorld = false;
    bool enabled = true;
    bool grounded = false;  // the last Move reported ground below
    bool standing = false;  // on walkable ground as far as the last moves know; enables steps
    CharacterDesc desc;
    glm::vec3 position{0.0f};
    std::unique_ptr<btCapsuleShape> shape;
    std::unique_ptr<btCapsuleShape> probeShape;
    std::unique_ptr<btCollisionObject> object;
    std::unique_ptr<btCollisionObject> probe;
    SweepMemo sweepMemo;
    NearbyProxies nearby;
};

/// Both sides of a trigger overlap as they were when it was last seen.
struct Overlap {
    ColliderRef trigger;
    ColliderRef other;
};

/// Static bodies for ray casts: a horizontal grid of small flat trees (about 64 bodies per
/// cell) plus one tree of the bodies too wide for a cell. A ray only walks the cells its
/// segment spans, so its cost does not grow with the size of the level, where a single tree
/// (Bullet's or ours) costs a few more node visits per doubling. A static body added or moved
/// since the build waits in `loose` (tested one by one) until enough pile up to rebuild.
struct StaticTree {
    /// A reference to a subtree: an inner node (count 0) or a leaf's run of items.
    struct Ref {
        glm::vec3 lo{0.0f}, hi{0.0f};
        uint32_t index = 0;  // node index, or first item of a leaf
        uint32_t count = 0;  // items of a leaf; 0 for an inner node
    };
    /// Both children's bounds sit in their parent: one cache line tests both.
    struct Node {
        Ref child[2];
    };
    struct Item {
        glm::vec3 lo{0.0f}, hi{0.0f};
        uint32_t slot = 0;
    };
    Ref big;                         // items wider than half a cell
    std::vector<Ref> cells;          // one small tree per grid cell, items filed by their centre
    std::vector<uint8_t> cellBuilt;  // 0: the cell's Ref is its run of items, its tree not built
    glm::vec2 gridOrigin{0.0f};
    float cellSize = 1.0f;
    int gridSide = 0;
    std::vector<Node> nodes;
    std::vector<Item> items;
    std::vector<uint32_t> loose;
    uint32_t stamp = 0;
    bool built = false;
};

/// A ray's hit as the walk along it keeps it.
struct RayHitRecord {
    const btCollisionObject* object;
    float distance;
    glm::vec3 normal;
};

/// A collider near a bundle of rays, with the bounds a single ray's walk tests it by.
struct RayCandidate {
    glm::vec3 lo, hi;
    const btCollisionObject* object;
};

/// Bullet's broadphase, whose box queries can be answered from a list of proxies gathered
/// before (a character's move): while `gathered` is set and the box lies inside `gatheredLo` ..
/// `gatheredHi`, the proxies of the list whose leaves overlap the box are handed over, in the
/// list's order, which is the trees' own. Anything else walks the trees.
/// Every query first brings the lagging bounds it could meet up to date (Impl::CatchUp).
class GatheringBroadphase : public btDbvtBroadphase {
public:
    // Every change to the trees or to a proxy's bounds counts in `changes`.
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                   int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void resetPool(btDispatcher* dispatcher) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                 btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                 const btVector3& aabbMax) override;
    /// Walks the trees whatever is gathered.
    void WalkTrees(const btVector3& aabbMin, const btVector3& aabbMax,
                   btBroadphaseAabbCallback& callback) {
        CatchUp(aabbMin, aabbMax);
        btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
    }
    void CatchUp(const btVector3& lo, const btVector3& hi);
    PhysicsWorld::Impl* owner = nullptr;
    const std::vector<btDbvtProxy*>* gathered = nullptr;
    btVector3 gatheredLo{0, 0, 0}, gatheredHi{0, 0, 0};
    // Counts the changes that could alter what a walk of the trees hands over, or where a
    // lagging body stands for queries; never 0.
    uint64_t changes = 1;
};

/// Broadphase pair filter: only pairs that need contact manifolds (a simulated dynamic body
/// with a solid collider on a colliding layer). Triggers are found by their own queries.
class PairFilter : public btOverlapFilterCallback {
public:
    explicit PairFilter(const std::array<uint32_t, kLayerCount>& masks) : layerMasks(masks) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                 btBroadphaseProxy* proxy1) const override;

private:
    const std::array<uint32_t, kLayerCount>& layerMasks;
};

struct PhysicsWorld::Impl {
    Impl();
    // Bullet's contact pools start at 4096 entries each (megabytes written at creation); a map
    // has a few simulated bodies, and the pools grow from the heap when they run out.
    static btDefaultCollisionConstructionInfo PoolSizes() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }
    ~Impl();

    // Bullet objects, in construction order.
    std::array<uint32_t, kLayerCount> layerMasks;
    PairFilter pairFilter{layerMasks};
    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    GatheringBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<BodyRecord> bodies;
    std::vector<uint32_t> freeBodies;
    std::vector<uint32_t> nonStaticBodies;  // slots of moving and dynamic bodies

    // Statics that move far from every character (the obstacles of the stages ahead) keep
    // their broadphase bounds out of date, which is most of what moving them costs. Each one
    // waits here with a box holding both its bounds in the broadphase (the tree's leaf) and
    // its real ones (for a deferred pose, a box around its origin that holds them); a query or
    // step that could meet that box brings it up to date first, so everything answers as if
    // every move had reached the broadphase at once.
    struct Lagging {
        btVector3 lo, hi;
        uint32_t slot;
    };
    std::vector<Lagging> lagging;
    // A box no lagging body's box reaches into, grown around the last query that had to look
    // (queries mostly come from around the character, lagging bodies lie far from it).
    btVector3 clearLo{0, 0, 0}, clearHi{0, 0, 0};
    bool clearValid = false;
    float lagDistance = PhysicsWorld::kDefaultLagDistance;
    // Puts the pending bounds of every lagging body whose box overlaps lo..hi into the
    // broadphase; CatchUpAll does it for all of them.
    void CatchUp(const btVector3& lo, const btVector3& hi);
    void CatchUpAll();
    void ApplyLag(size_t index);
    void DropLag(BodyRecord& record);
    // Lists the body as lagging with the box queries must check before meeting it.
    void Lag(BodyRecord& record, const btVector3& reachLo, const btVector3& reachHi);
    // A static placed far from every character keeps only its pose: building its transform and
    // measuring its bounds waits for Settle, which a query that could meet it or anything that
    // reads the body's transform calls first. False when the body is not that far.
    bool Defer(BodyRecord& record, glm::vec3 position, glm::quat rotation);
    void Settle(BodyRecord& record);
    void SettleAll();
    // Whether bounds lo..hi lie farther than lagDistance from every character in the world.
    bool FarFromCharacters(const btVector3& lo, const btVector3& hi) const;
    // The same for the cube of half side `half` around `center`.
    bool FarFromCharacters(glm::vec3 center, float half) const;
    float killDepth = PhysicsWorld::kDefaultKillDepth;
    // Freezes simulated bodies that fell below killDepth.
    void PutAwayFallen(PhysicsWorld& world);
    std::vector<uint32_t> triggerScratch;  // triggers to test this step
    mutable StaticTree staticTree;
    bool castShortcuts = true;   // see PhysicsWorld::SetCastShortcuts
    uint64_t collidersMade = 0;  // bodies and characters created, for SweepMemo
    std::vector<CharacterRecord> characters;
    std::vector<uint32_t> freeCharacters;

    std::map<PairKey, Overlap> overlaps;  // trigger pairs seen in the last step
    std::set<PairKey> touching;           // dynamic contact pairs seen in the last step
    std::vector<TriggerEvent> triggerEvents;
    std::vector<CollisionEvent> collisionEvents;
    std::set<std::string, std::less<>> warned;

    // Lookups; null for stale ids.
    BodyRecord* Find(BodyId id);
    const BodyRecord* Find(BodyId id) const;
    CharacterRecord* Find(CharacterId id);
    const CharacterRecord* Find(CharacterId id) const;
    ColliderRef RefOf(const btCollisionObject* object) const;
    static ColliderKey KeyOf(const ColliderRef& ref);
    bool IsStaticBody(const btCollisionObject* object) const;

    bool Collides(uint32_t a, uint32_t b) const { return (layerMasks[a] >> b) & 1u; }
    /// Logs a misuse once per distinct message.
    void Warn(const std::string& message);
    /// Clamps a layer into range, warning when it was out of range.
    uint32_t CheckedLayer(uint32_t layer);

    // World membership; re-adding refreshes broadphase pairs after a flag change.
    void AddToWorld(BodyRecord& record);
    void RemoveFromWorld(BodyRecord& record);
    void Refresh(BodyRecord& record);
    void AddToWorld(CharacterRecord& record);
    void RemoveFromWorld(CharacterRecord& record);
    void PlaceCharacterObject(CharacterRecord& record);

    // Step stages.
    void CollectCollisionEvents();
    void CollectTriggerEvents();

    // Queries.
    void StaticChanged(BodyRecord& record);
    // Puts a new static's proxy straight into Bullet's tree of still proxies.
    void FileAsStill(btDbvtProxy* proxy);
    void RebuildStaticTree() const;
    // Every hit (all), or the nearest one `accept` takes (every hit when it is empty).
    std::vector<RayHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                uint32_t layerMask, QueryTriggers triggers, bool all,
                                const std::function<bool(const ColliderRef&)>& accept = {}) const;

    // What may stand in the way of rays inside the box: statics of the ray tree by their
    // bounds there, the rest by their broadphase bounds.
    void RayCandidatesIn(glm::vec3 lo, glm::vec3 hi, std::vector<RayCandidate>& out) const;
    mutable std::vector<RayCandidate> rayCandidates;  // scratch of RaycastFirstEach
    mutable std::vector<signed char> rayTaken;
    RayHit ToRayHit(const RayHitRecord& hit, glm::vec3 origin, glm::vec3 dir) const;

    // Character controller.
    MoveResult Move(CharacterRecord& character, glm::vec3 displacement);
};

}  // namespace hs
