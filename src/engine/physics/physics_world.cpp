// Bodies, layers, the fixed step and its trigger and collision events.

#include <LinearMath/btGeometryUtil.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/log.h"
#include "engine/physics/physics_world_internal.h"

namespace hs {

namespace {

constexpr float kMinExtent = 0.001f;
// Contacts this close still count as touching, so a resting body does not flicker.
constexpr btScalar kTouchSlop = 0.01f;
constexpr float kHullMargin = 0.01f;

bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

glm::quat SafeRotation(glm::quat q) {
    float len = glm::length(q);
    if (!std::isfinite(len) || len < 1e-6f) return {1, 0, 0, 0};
    return q / len;
}

float Extent(float v) {
    return std::max(std::abs(v), kMinExtent);
}

btTransform MakeTransform(glm::vec3 position, glm::quat rotation) {
    return btTransform(ToBt(SafeRotation(rotation)), ToBt(position));
}

// The same bits: a pose given again unchanged builds the same transform.
bool SameBits(glm::vec3 a, glm::vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool SameBits(glm::quat a, glm::quat b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A body's bounds in the broadphase at a transform: its shape's, widened by Bullet's contact
// margin as updateSingleAabb does.
void MarginBounds(const btRigidBody& body, const btTransform& transform, btVector3& lo,
                  btVector3& hi) {
    body.getCollisionShape()->getAabb(transform, lo, hi);
    btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                        gContactBreakingThreshold);
    lo -= threshold;
    hi += threshold;
}

// Moves a body that is not simulated there at once: no velocity is derived from the jump.
void Place(BodyRecord& record, const btTransform& transform) {
    btRigidBody& body = *record.body;
    // The motion state has no centre-of-mass offset: its setter's product with the identity
    // changes no value (Bullet multiplies by the identity again when it reads it back).
    record.motionState->m_graphicsWorldTrans = transform;
    body.setWorldTransform(transform);
    if (!body.isKinematicObject()) {
        body.setInterpolationWorldTransform(transform);
        body.activate();
    }
}

// Hulls with more points than this get no planes: finding them goes with the cube of the
// count (the level's ramps have six points).
constexpr size_t kMaxPlanedHullPoints = 32;
// How far past the margin the planes stand: far above the casts' own tolerance (a thousandth).
constexpr float kHullPlanePad = 0.01f;

std::unique_ptr<btConvexHullShape> MakeHull(const std::vector<glm::vec3>& points,
                                            BodyRecord& record) {
    auto hull = std::make_unique<btConvexHullShape>();
    for (glm::vec3 p : points) hull->addPoint(ToBt(p), false);
    hull->recalcLocalAabb();
    hull->setMargin(kHullMargin);
    if (points.size() < 4 || points.size() > kMaxPlanedHullPoints) return hull;
    // Bullet's face finder gives the directions; each plane is then moved to the farthest
    // point along it, so the hull lies behind every plane whatever the finder's tolerance.
    btAlignedObjectArray<btVector3> vertices, equations;
    for (glm::vec3 p : points) vertices.push_back(ToBt(p));
    btGeometryUtil::getPlaneEquationsFromVertices(vertices, equations);
    if (equations.size() == 0) return hull;
    auto bounds = std::make_unique<HullBounds>();
    for (int i = 0; i < equations.size(); ++i) {
        glm::vec3 n = glm::normalize(ToGlm(equations[i]));
        if (!Finite(n)) continue;
        float reach = -INFINITY;
        for (glm::vec3 p : points) reach = std::max(reach, glm::dot(n, p));
        bounds->planes.emplace_back(n, reach + kHullMargin + kHullPlanePad);
    }
    hull->setUserPointer(bounds.get());
    record.hullBounds = std::move(bounds);
    return hull;
}

// Builds the Bullet shape; a dynamic body cannot use a concave mesh, so it gets the hull.
void BuildShape(BodyRecord& record, const Shape& shape, bool dynamic) {
    if (auto* box = std::get_if<BoxShape>(&shape)) {
        glm::vec3 h = box->halfExtents;
        record.shape =
            std::make_unique<btBoxShape>(btVector3(Extent(h.x), Extent(h.y), Extent(h.z)));
    } else if (auto* sphere = std::get_if<SphereShape>(&shape)) {
        record.shape = std::make_unique<btSphereShape>(Extent(sphere->radius));
    } else if (auto* capsule = std::get_if<CapsuleShape>(&shape)) {
        float r = Extent(capsule->radius);
        record.shape = std::make_unique<btCapsuleShape>(r, std::max(capsule->height - 2 * r, 0.0f));
    } else if (auto* cylinder = std::get_if<CylinderShape>(&shape)) {
        float r = Extent(cylinder->radius);
        float h = Extent(cylinder->height) * 0.5f;
        record.shape = std::make_unique<btCylinderShape>(btVector3(r, h, r));
    } else if (auto* hull = std::get_if<ConvexHullShape>(&shape)) {
        record.shape = MakeHull(hull->points, record);
    } else if (auto* mesh = std::get_if<TriangleMeshShape>(&shape)) {
        if (dynamic) {
            record.shape = MakeHull(mesh->vertices, record);
            return;
        }
        for (glm::vec3 v : mesh->vertices)
            record.meshVertices.insert(record.meshVertices.end(), {v.x, v.y, v.z});
        record.meshIndices.assign(mesh->indices.begin(), mesh->indices.end());
        record.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(record.meshIndices.size() / 3), record.meshIndices.data(),
            3 * static_cast<int>(sizeof(int)), static_cast<int>(mesh->vertices.size()),
            record.meshVertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
        record.shape = std::make_unique<btBvhTriangleMeshShape>(record.meshInterface.get(), true);
    }
}

}  // namespace

std::string ValidateShape(const Shape& shape) {
    auto finite = [](glm::vec3 v) { return Finite(v); };
    if (auto* hull = std::get_if<ConvexHullShape>(&shape)) {
        if (hull->points.empty()) return "convex hull: expected at least one point";
        if (!std::all_of(hull->points.begin(), hull->points.end(), finite))
            return "convex hull: a point is not a finite number";
    } else if (auto* mesh = std::get_if<TriangleMeshShape>(&shape)) {
        if (mesh->indices.empty() || mesh->indices.size() % 3 != 0)
            return fmt::format("triangle mesh: expected a positive multiple of 3 indices, got {}",
                               mesh->indices.size());
        for (size_t i = 0; i < mesh->indices.size(); ++i) {
            if (mesh->indices[i] >= mesh->vertices.size())
                return fmt::format("triangle mesh: index {} is {}, expected below the {} vertices",
                                   i, mesh->indices[i], mesh->vertices.size());
        }
        if (!std::all_of(mesh->vertices.begin(), mesh->vertices.end(), finite))
            return "triangle mesh: a vertex is not a finite number";
    } else if (auto* box = std::get_if<BoxShape>(&shape); box && !finite(box->halfExtents)) {
        return "box: half extents are not finite numbers";
    }
    return {};
}

// --- Pair filter ---------------------------------------------------------------------------

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0,
                                         btBroadphaseProxy* proxy1) const {
    auto* a = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return false;
    if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
    auto layerA = static_cast<uint32_t>(a->getUserIndex3());
    auto layerB = static_cast<uint32_t>(b->getUserIndex3());
    return (layerMasks[layerA] >> layerB) & 1u;
}

// --- Impl ----------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
    layerMasks.fill(kAllLayers);
    world.getPairCache()->setOverlapFilterCallback(&pairFilter);
    // Static colliders keep their bounds until SetTransform touches them; with thousands of
    // them a full refresh every step would dominate.
    world.setForceUpdateAllAabbs(false);
    // Pairs are found once per step, not at every moved box: coins, doors and the character
    // move several times between steps.
    broadphase.m_deferedcollide = true;
    // Bullet re-inserts 1% of the still tree every step for a hundred steps whenever a mover
    // comes to rest there, which on a map with pausing obstacles is every few steps: with
    // thousands of statics (many maps loaded) that walk through a cold tree was most of a frame,
    // while sweeps and rays through the untidied tree measure the same.
    broadphase.m_fupdates = 0;
    broadphase.owner = this;
    world.setGravity(btVector3(0, -9.81f, 0));
}

PhysicsWorld::Impl::~Impl() {
    for (auto& record : bodies) RemoveFromWorld(record);
    for (auto& record : characters) {
        if (record.inWorld) world.removeCollisionObject(record.object.get());
    }
}

BodyRecord* PhysicsWorld::Impl::Find(BodyId id) {
    if (id.index == 0 || id.index > bodies.size()) return nullptr;
    BodyRecord& record = bodies[id.index - 1];
    return record.alive && record.generation == id.generation ? &record : nullptr;
}

const BodyRecord* PhysicsWorld::Impl::Find(BodyId id) const {
    return const_cast<Impl*>(this)->Find(id);
}

CharacterRecord* PhysicsWorld::Impl::Find(CharacterId id) {
    if (id.index == 0 || id.index > characters.size()) return nullptr;
    CharacterRecord& record = characters[id.index - 1];
    return record.alive && record.generation == id.generation ? &record : nullptr;
}

const CharacterRecord* PhysicsWorld::Impl::Find(CharacterId id) const {
    return const_cast<Impl*>(this)->Find(id);
}

ColliderRef PhysicsWorld::Impl::RefOf(const btCollisionObject* object) const {
    auto slot = static_cast<uint32_t>(object->getUserIndex());
    ColliderRef ref;
    ref.layer = static_cast<uint32_t>(object->getUserIndex3());
    if (static_cast<ObjectKind>(object->getUserIndex2()) == ObjectKind::Character) {
        ref.character = {slot + 1, characters[slot].generation};
        ref.userData = characters[slot].desc.userData;
    } else {
        ref.body = {slot + 1, bodies[slot].generation};
        ref.userData = bodies[slot].userData;
    }
    return ref;
}

ColliderKey PhysicsWorld::Impl::KeyOf(const ColliderRef& ref) {
    if (ref.IsCharacter())
        return (1ull << 63) | (uint64_t{ref.character.index} << 32) | ref.character.generation;
    return (uint64_t{ref.body.index} << 32) | ref.body.generation;
}

bool PhysicsWorld::Impl::IsStaticBody(const btCollisionObject* object) const {
    if (static_cast<ObjectKind>(object->getUserIndex2()) != ObjectKind::Body) return false;
    return bodies[static_cast<size_t>(object->getUserIndex())].motion == MotionType::Static;
}

void PhysicsWorld::Impl::Warn(const std::string& message) {
    LogOnce(warned, message, LogLevel::Warn, "physics: " + message);
}

uint32_t PhysicsWorld::Impl::CheckedLayer(uint32_t layer) {
    if (layer < kLayerCount) return layer;
    Warn(fmt::format("layer {} is out of range 0..{}; using layer 0", layer, kLayerCount - 1));
    return 0;
}

// Static bodies join only the broadphase, not the world's object list: Bullet walks that list
// several times a step (bounds, islands, kinematic state), which made the step grow with the
// level's size. Contacts, sweeps, rays and trigger tests all find objects through the
// broadphase, so they still see the statics.
void PhysicsWorld::Impl::AddToWorld(BodyRecord& record) {
    if (record.inWorld || !record.enabled) return;
    btRigidBody& body = *record.body;
    if (record.motion == MotionType::Static) {
        btVector3 lo, hi;
        body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
        auto* proxy = static_cast<btDbvtProxy*>(broadphase.createProxy(
            lo, hi, body.getCollisionShape()->getShapeType(), &body,
            btBroadphaseProxy::StaticFilter,
            btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter, &dispatcher));
        body.setBroadphaseHandle(proxy);
        world.updateSingleAabb(&body);  // the same contact margin Bullet adds to its own objects
        FileAsStill(proxy);
    } else {
        world.addRigidBody(&body);
    }
    record.inWorld = true;
    StaticChanged(record);
}

// Bullet puts a new proxy in its tree of moving proxies and only two steps later moves it to
// the tree of still ones (a removal and an insertion in trees as big as the arrivals), then
// polishes that tree for a hundred steps. When a map's thousands of statics arrived at once,
// those steps cost several settled frames each. A static goes straight to the still tree: the
// moving tree then holds only the few moving bodies, so taking it out again is cheap. Sweeps
// and rays through a still tree built this way cost the same as through a polished one.
void PhysicsWorld::Impl::FileAsStill(btDbvtProxy* proxy) {
    if (proxy->stage == btDbvtBroadphase::STAGECOUNT) return;
    ++broadphase.changes;
    btDbvtProxy*& moving = broadphase.m_stageRoots[proxy->stage];
    if (proxy->links[0])
        proxy->links[0]->links[1] = proxy->links[1];
    else
        moving = proxy->links[1];
    if (proxy->links[1]) proxy->links[1]->links[0] = proxy->links[0];
    btDbvtVolume bounds = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
    broadphase.m_sets[0].remove(proxy->leaf);
    proxy->leaf = broadphase.m_sets[1].insert(bounds, proxy);
    proxy->stage = btDbvtBroadphase::STAGECOUNT;
    btDbvtProxy*& still = broadphase.m_stageRoots[btDbvtBroadphase::STAGECOUNT];
    proxy->links[0] = nullptr;
    proxy->links[1] = still;
    if (still) still->links[0] = proxy;
    still = proxy;
}

void PhysicsWorld::Impl::RemoveFromWorld(BodyRecord& record) {
    if (!record.inWorld) return;
    btRigidBody& body = *record.body;
    if (record.motion == MotionType::Static) {
        btBroadphaseProxy* proxy = body.getBroadphaseHandle();
        broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
        broadphase.destroyProxy(proxy, &dispatcher);
        body.setBroadphaseHandle(nullptr);
    } else {
        world.removeRigidBody(&body);
    }
    record.inWorld = false;
    record.treeStamp = 0;
    DropLag(record);
}

// --- Lagging bounds ------------------------------------------------------------------------

void GatheringBroadphase::CatchUp(const btVector3& lo, const btVector3& hi) {
    if (owner && !owner->lagging.empty()) owner->CatchUp(lo, hi);
}

void GatheringBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                  btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                                  const btVector3& aabbMax) {
    btVector3 lo = rayFrom, hi = rayFrom;
    lo.setMin(rayTo);
    hi.setMax(rayTo);
    CatchUp(lo + aabbMin, hi + aabbMax);
    btDbvtBroadphase::rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
}

btBroadphaseProxy* GatheringBroadphase::createProxy(const btVector3& aabbMin,
                                                    const btVector3& aabbMax, int shapeType,
                                                    void* userPtr, int collisionFilterGroup,
                                                    int collisionFilterMask,
                                                    btDispatcher* dispatcher) {
    ++changes;
    return btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                         collisionFilterMask, dispatcher);
}

void GatheringBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    ++changes;
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void GatheringBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                  const btVector3& aabbMax, btDispatcher* dispatcher) {
    ++changes;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
}

// The pair update also polishes the trees and files still proxies in the still tree, which
// reorders what a walk hands over.
void GatheringBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    ++changes;
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void GatheringBroadphase::resetPool(btDispatcher* dispatcher) {
    ++changes;
    btDbvtBroadphase::resetPool(dispatcher);
}

void PhysicsWorld::Impl::CatchUp(const btVector3& lo, const btVector3& hi) {
    if (clearValid && lo.x() >= clearLo.x() && lo.y() >= clearLo.y() && lo.z() >= clearLo.z() &&
        hi.x() <= clearHi.x() && hi.y() <= clearHi.y() && hi.z() <= clearHi.z())
        return;
    // The nearest gap, along any one axis, between the query's box and a lagging box left
    // behind: half of it around the query is clear of them all.
    btScalar gap = BT_LARGE_FLOAT;
    for (size_t i = 0; i < lagging.size();) {
        const Lagging& l = lagging[i];
        btScalar apart = std::max({l.lo.x() - hi.x(), l.lo.y() - hi.y(), l.lo.z() - hi.z(),
                                   lo.x() - l.hi.x(), lo.y() - l.hi.y(), lo.z() - l.hi.z()});
        if (apart > 0) {
            gap = std::min(gap, apart);
            ++i;
        } else {
            ApplyLag(i);  // the last entry takes its place
        }
    }
    clearValid = gap > btScalar(0.01);
    btVector3 margin(gap * 0.5f, gap * 0.5f, gap * 0.5f);
    clearLo = lo - margin;
    clearHi = hi + margin;
}

void PhysicsWorld::Impl::CatchUpAll() {
    while (!lagging.empty()) ApplyLag(lagging.size() - 1);
}

void PhysicsWorld::Impl::ApplyLag(size_t index) {
    BodyRecord& record = bodies[lagging[index].slot];
    DropLag(record);
    // A deferred pose may have kept the bounds (a turn in place): the proxy stays as it is.
    btBroadphaseProxy* proxy = record.body->getBroadphaseHandle();
    if (record.lagLo == proxy->m_aabbMin && record.lagHi == proxy->m_aabbMax) return;
    broadphase.setAabb(proxy, record.lagLo, record.lagHi, &dispatcher);
}

void PhysicsWorld::Impl::DropLag(BodyRecord& record) {
    if (record.lagIndex < 0) return;
    Settle(record);
    auto index = static_cast<size_t>(record.lagIndex);
    record.lagIndex = -1;
    if (index + 1 != lagging.size()) {
        lagging[index] = lagging.back();
        bodies[lagging[index].slot].lagIndex = static_cast<int32_t>(index);
    }
    lagging.pop_back();
}

void PhysicsWorld::Impl::Lag(BodyRecord& record, const btVector3& reachLo,
                             const btVector3& reachHi) {
    if (clearValid && reachLo.x() <= clearHi.x() && reachLo.y() <= clearHi.y() &&
        reachLo.z() <= clearHi.z() && reachHi.x() >= clearLo.x() && reachHi.y() >= clearLo.y() &&
        reachHi.z() >= clearLo.z())
        clearValid = false;
    ++broadphase.changes;  // queries now meet it by a new box
    if (record.lagIndex < 0) {
        record.lagIndex = static_cast<int32_t>(lagging.size());
        lagging.push_back({reachLo, reachHi, uint32_t(record.body->getUserIndex())});
    } else {
        lagging[size_t(record.lagIndex)].lo = reachLo;
        lagging[size_t(record.lagIndex)].hi = reachHi;
    }
}

// Nine in ten placings are of obstacles far ahead, and building their transforms and measuring
// their bounds was most of what placing them cost: a box around the origin that holds the
// bounds at any rotation tells they are far, and the box queries check widens to it.
bool PhysicsWorld::Impl::Defer(BodyRecord& record, glm::vec3 position, glm::quat rotation) {
    if (record.motion != MotionType::Static || !record.inWorld) return false;
    auto* proxy = static_cast<btDbvtProxy*>(record.body->getBroadphaseHandle());
    if (!proxy) return false;
    if (!FarFromCharacters(position, record.reach)) return false;
    record.placedPosition = position;
    record.placedRotation = rotation;
    record.pending = true;
    const btDbvtVolume& leaf = proxy->leaf->volume;
    glm::vec3 lo = glm::min(position - record.reach, ToGlm(leaf.Mins()));
    glm::vec3 hi = glm::max(position + record.reach, ToGlm(leaf.Maxs()));
    Lag(record, ToBt(lo), ToBt(hi));
    StaticChanged(record);
    return true;
}

void PhysicsWorld::Impl::Settle(BodyRecord& record) {
    if (!record.pending) return;
    record.pending = false;
    btTransform transform = MakeTransform(record.placedPosition, record.placedRotation);
    Place(record, transform);
    MarginBounds(*record.body, transform, record.lagLo, record.lagHi);
}

void PhysicsWorld::Impl::SettleAll() {
    for (const Lagging& l : lagging) Settle(bodies[l.slot]);
}

bool PhysicsWorld::Impl::FarFromCharacters(const btVector3& lo, const btVector3& hi) const {
    if (!(lagDistance < std::numeric_limits<float>::infinity())) return false;
    const btScalar limit = lagDistance * lagDistance;
    for (const CharacterRecord& c : characters) {
        if (!c.alive || !c.inWorld) continue;
        btVector3 p = ToBt(c.position);
        // Distance from the character to the nearest point of the box.
        btScalar sum = 0;
        for (int k = 0; k < 3; ++k) {
            btScalar gap = std::max({lo[k] - p[k], p[k] - hi[k], btScalar(0)});
            sum += gap * gap;
        }
        if (sum <= limit) return false;
    }
    return true;
}

bool PhysicsWorld::Impl::FarFromCharacters(glm::vec3 center, float half) const {
    if (!(lagDistance < std::numeric_limits<float>::infinity())) return false;
    const float limit = lagDistance * lagDistance;
    for (const CharacterRecord& c : characters) {
        if (!c.alive || !c.inWorld) continue;
        glm::vec3 gap = glm::max(glm::abs(c.position - center) - half, glm::vec3(0.0f));
        if (glm::dot(gap, gap) <= limit) return false;
    }
    return true;
}

void PhysicsWorld::Impl::StaticChanged(BodyRecord& record) {
    if (record.motion != MotionType::Static) return;
    record.treeStamp = 0;
    if (record.loose || !record.inWorld) return;
    record.loose = true;
    staticTree.loose.push_back(static_cast<uint32_t>(record.body->getUserIndex()));
}

void PhysicsWorld::Impl::Refresh(BodyRecord& record) {
    RemoveFromWorld(record);
    AddToWorld(record);
}

// --- PhysicsWorld: world -------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(glm::vec3 gravity) {
    if (!Finite(gravity)) return impl->Warn("SetGravity: gravity is not finite; ignored");
    impl->world.setGravity(ToBt(gravity));
    for (auto& record : impl->bodies) {
        if (record.alive && record.motion == MotionType::Dynamic) {
            record.body->setGravity(ToBt(gravity));
            record.body->activate();
        }
    }
}

glm::vec3 PhysicsWorld::Gravity() const {
    return ToGlm(impl->world.getGravity());
}

void PhysicsWorld::Step(float dt) {
    impl->triggerEvents.clear();
    impl->collisionEvents.clear();
    if (!(dt > 0.0f) || !std::isfinite(dt)) return impl->Warn("Step: dt must be positive; ignored");
    const auto& moving = impl->world.getNonStaticRigidBodies();
    for (int i = 0; i < moving.size(); ++i) {
        const btRigidBody* body = moving[i];
        impl->bodies[static_cast<size_t>(body->getUserIndex())].preStepVelocity =
            body->getLinearVelocity();
    }
    bool simulated = false;
    for (int i = 0; i < moving.size() && !simulated; ++i)
        simulated = !moving[i]->isStaticOrKinematicObject();
    if (simulated) {
        // Simulated bodies find their pairs and sweep through the broadphase inside Bullet.
        impl->CatchUpAll();
        // One internal step of exactly dt: the caller already runs a fixed step.
        impl->world.stepSimulation(dt, 0);
        impl->PutAwayFallen(*this);
    } else {
        // Nothing is simulated (characters and obstacles are driven): no contacts to solve and,
        // as only simulated bodies keep pairs, no pairs to find. The broadphase still tidies its
        // trees, without the pair search.
        impl->broadphase.m_deferedcollide = false;
        impl->broadphase.calculateOverlappingPairs(&impl->dispatcher);
        impl->broadphase.m_deferedcollide = true;
    }
    impl->CollectCollisionEvents();
    impl->CollectTriggerEvents();
}

void PhysicsWorld::Impl::PutAwayFallen(PhysicsWorld& owner) {
    std::vector<BodyId> fallen;
    for (uint32_t slot : nonStaticBodies) {
        const BodyRecord& record = bodies[slot];
        if (record.motion != MotionType::Dynamic || record.frozen) continue;
        if (record.body->getWorldTransform().getOrigin().y() < killDepth)
            fallen.push_back({slot + 1, record.generation});
    }
    for (BodyId id : fallen) owner.SetKinematic(id, true);
}

void PhysicsWorld::SetKillDepth(float y) {
    if (!std::isfinite(y)) return impl->Warn("SetKillDepth: the depth must be finite; ignored");
    impl->killDepth = y;
}

float PhysicsWorld::KillDepth() const {
    return impl->killDepth;
}

size_t PhysicsWorld::LaggingBodyCount() const {
    return impl->lagging.size();
}

void PhysicsWorld::SetLagDistance(float meters) {
    if (!(meters >= 0)) return impl->Warn("SetLagDistance: the distance must be positive; ignored");
    impl->lagDistance = meters;
    if (meters == std::numeric_limits<float>::infinity()) impl->CatchUpAll();
}

std::span<const TriggerEvent> PhysicsWorld::TriggerEvents() const {
    return impl->triggerEvents;
}
std::span<const CollisionEvent> PhysicsWorld::CollisionEvents() const {
    return impl->collisionEvents;
}

// --- Layers --------------------------------------------------------------------------------

void PhysicsWorld::SetLayersCollide(uint32_t a, uint32_t b, bool collide) {
    if (a >= kLayerCount || b >= kLayerCount)
        return impl->Warn(
            fmt::format("SetLayersCollide: layers {} and {} must be below {}", a, b, kLayerCount));
    if (LayersCollide(a, b) == collide) return;
    uint32_t bitA = 1u << a, bitB = 1u << b;
    impl->layerMasks[a] = collide ? impl->layerMasks[a] | bitB : impl->layerMasks[a] & ~bitB;
    impl->layerMasks[b] = collide ? impl->layerMasks[b] | bitA : impl->layerMasks[b] & ~bitA;
    // Existing broadphase pairs were accepted under the old rule.
    for (auto& record : impl->bodies) {
        if (record.alive && (record.layer == a || record.layer == b)) impl->Refresh(record);
    }
}

bool PhysicsWorld::LayersCollide(uint32_t a, uint32_t b) const {
    return a < kLayerCount && b < kLayerCount && impl->Collides(a, b);
}

// --- Bodies --------------------------------------------------------------------------------

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    if (std::string problem = ValidateShape(desc.shape); !problem.empty()) {
        impl->Warn("CreateBody: " + problem + "; no body created");
        return {};
    }
    uint32_t slot;
    if (!impl->freeBodies.empty()) {
        slot = impl->freeBodies.back();
        impl->freeBodies.pop_back();
    } else {
        slot = static_cast<uint32_t>(impl->bodies.size());
        impl->bodies.emplace_back();
    }
    BodyRecord& record = impl->bodies[slot];
    uint32_t generation = record.generation + 1;
    record = BodyRecord{};
    record.generation = generation;
    record.alive = true;
    record.motion = desc.motion;
    record.isTrigger = desc.isTrigger;
    record.enabled = desc.enabled;
    record.layer = impl->CheckedLayer(desc.layer);
    record.userData = desc.userData;

    bool dynamic = desc.motion == MotionType::Dynamic;
    if (dynamic && std::holds_alternative<TriangleMeshShape>(desc.shape))
        impl->Warn("CreateBody: a dynamic body cannot use a triangle mesh; using its convex hull");
    BuildShape(record, desc.shape, dynamic);
    ++impl->collidersMade;
    if (dynamic) {
        record.mass = desc.mass;
        if (!(record.mass > 0.0f) || !std::isfinite(record.mass)) {
            impl->Warn("CreateBody: a dynamic body needs a positive mass; using 1");
            record.mass = 1.0f;
        }
        record.shape->calculateLocalInertia(record.mass, record.inertia);
    }
    glm::vec3 position = Finite(desc.position) ? desc.position : glm::vec3(0.0f);
    btTransform transform = MakeTransform(position, desc.rotation);
    record.placedPosition = position;
    record.placedRotation = desc.rotation;
    btVector3 center;
    btScalar radius;
    record.shape->getBoundingSphere(center, radius);
    // With room for the rounding of Bullet's bounds and its contact margin.
    record.reach = (center.length() + radius) * 1.001f + 0.001f + gContactBreakingThreshold;
    record.motionState = std::make_unique<btDefaultMotionState>(transform);
    btRigidBody::btRigidBodyConstructionInfo info(record.mass, record.motionState.get(),
                                                  record.shape.get(), record.inertia);
    info.m_friction = std::max(desc.friction, 0.0f);
    info.m_restitution = std::clamp(desc.restitution, 0.0f, 1.0f);
    info.m_linearDamping = std::clamp(desc.linearDamping, 0.0f, 1.0f);
    info.m_angularDamping = std::clamp(desc.angularDamping, 0.0f, 1.0f);
    record.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *record.body;
    body.setUserIndex(static_cast<int>(slot));
    body.setUserIndex2(static_cast<int>(ObjectKind::Body));
    body.setUserIndex3(static_cast<int>(record.layer));
    if (desc.motion == MotionType::Moving) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    }
    if (dynamic) {
        // Small loose pieces must not fall through thin floors.
        body.setCcdMotionThreshold(radius * 0.5f);
        body.setCcdSweptSphereRadius(radius * 0.4f);
    }
    if (desc.isTrigger)
        body.setCollisionFlags(body.getCollisionFlags() |
                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
    impl->AddToWorld(record);
    if (desc.motion != MotionType::Static) impl->nonStaticBodies.push_back(slot);
    return {slot + 1, generation};
}

void PhysicsWorld::DestroyBody(BodyId id) {
    BodyRecord* record = impl->Find(id);
    if (!record) return;
    impl->RemoveFromWorld(*record);
    uint32_t slot = id.index - 1;
    auto& moving = impl->nonStaticBodies;
    moving.erase(std::remove(moving.begin(), moving.end(), slot), moving.end());
    uint32_t generation = record->generation;
    *record = BodyRecord{};
    record->generation = generation;
    impl->freeBodies.push_back(slot);
}

bool PhysicsWorld::IsValid(BodyId id) const {
    return impl->Find(id) != nullptr;
}

size_t PhysicsWorld::BodyCount() const {
    return impl->bodies.size() - impl->freeBodies.size();
}

void PhysicsWorld::SetTransform(BodyId id, glm::vec3 position, glm::quat rotation) {
    BodyRecord* record = impl->Find(id);
    if (!record) return;
    if (!Finite(position)) return impl->Warn("SetTransform: position is not finite; ignored");
    if (record->motion != MotionType::Dynamic) {
        // Placed again where it stands (one in eighteen placings): nothing changes.
        if (SameBits(position, record->placedPosition) &&
            SameBits(rotation, record->placedRotation))
            return;
        if (impl->Defer(*record, position, rotation)) return;
        impl->Settle(*record);
        record->placedPosition = position;
        record->placedRotation = rotation;
    }
    btTransform transform = MakeTransform(position, rotation);
    Place(*record, transform);
    btRigidBody& body = *record->body;
    if (record->inWorld) {
        // A coin spinning in place keeps its bounds: leaving the broadphase and the ray tree
        // alone keeps it among the still bodies there.
        btBroadphaseProxy* proxy = body.getBroadphaseHandle();
        if (proxy && body.isStaticOrKinematicObject()) {
            btVector3 lo, hi;
            MarginBounds(body, transform, lo, hi);
            bool lags = record->lagIndex >= 0;
            if (lags ? lo == record->lagLo && hi == record->lagHi
                     : lo == proxy->m_aabbMin && hi == proxy->m_aabbMax)
                return;
            if (record->motion == MotionType::Static && impl->FarFromCharacters(lo, hi)) {
                // The box that queries check before meeting the body: the leaf the trees
                // hold it by (never smaller than its bounds there) and its new bounds.
                const btDbvtVolume& leaf = static_cast<btDbvtProxy*>(proxy)->leaf->volume;
                btVector3 reachLo = leaf.Mins(), reachHi = leaf.Maxs();
                reachLo.setMin(lo);
                reachHi.setMax(hi);
                impl->Lag(*record, reachLo, reachHi);
                record->lagLo = lo;
                record->lagHi = hi;
                impl->StaticChanged(*record);
                return;
            }
            impl->DropLag(*record);
            // What updateSingleAabb does for a body that is not simulated, without measuring
            // the shape a second time.
            if (body.isStaticObject() || (hi - lo).length2() < btScalar(1e12)) {
                impl->broadphase.setAabb(proxy, lo, hi, &impl->dispatcher);
                impl->StaticChanged(*record);
                return;
            }
        }
        impl->world.updateSingleAabb(&body);
    }
    impl->StaticChanged(*record);
}

BodyTransform PhysicsWorld::GetTransform(BodyId id) const {
    BodyRecord* record = impl->Find(id);
    if (!record) return {};
    impl->Settle(*record);
    const btTransform& t = record->body->getWorldTransform();
    return {ToGlm(t.getOrigin()), ToGlm(t.getRotation())};
}

void PhysicsWorld::SetTrigger(BodyId id, bool isTrigger) {
    BodyRecord* record = impl->Find(id);
    if (!record || record->isTrigger == isTrigger) return;
    record->isTrigger = isTrigger;
    int flags = record->body->getCollisionFlags();
    flags = isTrigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                      : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    record->body->setCollisionFlags(flags);
    impl->Refresh(*record);
}

bool PhysicsWorld::IsTrigger(BodyId id) const {
    const BodyRecord* record = impl->Find(id);
    return record && record->isTrigger;
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
    BodyRecord* record = impl->Find(id);
    if (!record || record->enabled == enabled) return;
    record->enabled = enabled;
    if (enabled) {
        impl->AddToWorld(*record);
        record->body->activate(true);
    } else {
        impl->RemoveFromWorld(*record);
    }
}

bool PhysicsWorld::IsEnabled(BodyId id) const {
    const BodyRecord* record = impl->Find(id);
    return record && record->enabled;
}

void PhysicsWorld::SetLayer(BodyId id, uint32_t layer) {
    BodyRecord* record = impl->Find(id);
    if (!record) return;
    record->layer = impl->CheckedLayer(layer);
    record->body->setUserIndex3(static_cast<int>(record->layer));
    impl->Refresh(*record);
}

uint32_t PhysicsWorld::GetLayer(BodyId id) const {
    const BodyRecord* record = impl->Find(id);
    return record ? record->layer : 0;
}

uint64_t PhysicsWorld::GetUserData(BodyId id) const {
    const BodyRecord* record = impl->Find(id);
    return record ? record->userData : 0;
}

MotionType PhysicsWorld::GetMotionType(BodyId id) const {
    const BodyRecord* record = impl->Find(id);
    return record ? record->motion : MotionType::Static;
}

void PhysicsWorld::SetKinematic(BodyId id, bool kinematic) {
    BodyRecord* record = impl->Find(id);
    if (!record || record->frozen == kinematic) return;
    if (record->motion != MotionType::Dynamic)
        return impl->Warn("SetKinematic: only dynamic bodies can be frozen and released");
    record->frozen = kinematic;
    btRigidBody& body = *record->body;
    impl->RemoveFromWorld(*record);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    if (kinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(record->mass, record->inertia);
        body.updateInertiaTensor();
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0);
        body.setInterpolationWorldTransform(body.getWorldTransform());
    }
    body.clearForces();
    impl->AddToWorld(*record);
    if (!kinematic) body.setGravity(impl->world.getGravity());
}

bool PhysicsWorld::IsKinematic(BodyId id) const {
    const BodyRecord* record = impl->Find(id);
    return record && (record->motion == MotionType::Moving || record->frozen);
}

glm::vec3 PhysicsWorld::GetLinearVelocity(BodyId id) const {
    const BodyRecord* record = impl->Find(id);
    return record ? ToGlm(record->body->getLinearVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetLinearVelocity(BodyId id, glm::vec3 velocity) {
    BodyRecord* record = impl->Find(id);
    if (!record || record->motion != MotionType::Dynamic || record->frozen || !Finite(velocity))
        return;
    record->body->setLinearVelocity(ToBt(velocity));
    record->body->activate();
}

glm::vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    const BodyRecord* record = impl->Find(id);
    return record ? ToGlm(record->body->getAngularVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, glm::vec3 velocity) {
    BodyRecord* record = impl->Find(id);
    if (!record || record->motion != MotionType::Dynamic || record->frozen || !Finite(velocity))
        return;
    record->body->setAngularVelocity(ToBt(velocity));
    record->body->activate();
}

void PhysicsWorld::AddImpulse(BodyId id, glm::vec3 impulse) {
    BodyRecord* record = impl->Find(id);
    if (!record || record->motion != MotionType::Dynamic || record->frozen || !Finite(impulse))
        return;
    record->body->applyCentralImpulse(ToBt(impulse));
    record->body->activate();
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
    const BodyRecord* record = impl->Find(id);
    return record && record->motion == MotionType::Dynamic && !record->frozen &&
           record->body->getActivationState() == ISLAND_SLEEPING;
}

// --- Events --------------------------------------------------------------------------------

// A pair is touching while its manifold holds a point within the slop; the first step it
// touches reports an event. Pairs without a simulated dynamic body never get a manifold.
void PhysicsWorld::Impl::CollectCollisionEvents() {
    std::set<PairKey> now;
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        const btManifoldPoint* deepest = nullptr;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() <= kTouchSlop &&
                (!deepest || point.getDistance() < deepest->getDistance()))
                deepest = &point;
        }
        if (!deepest) continue;
        const btCollisionObject* a = manifold->getBody0();
        const btCollisionObject* b = manifold->getBody1();
        ColliderRef refA = RefOf(a), refB = RefOf(b);
        bool swap = a->isStaticOrKinematicObject() ||
                    (!b->isStaticOrKinematicObject() && KeyOf(refB) < KeyOf(refA));
        PairKey key = std::minmax(KeyOf(refA), KeyOf(refB));
        now.insert(key);
        if (touching.count(key)) continue;
        auto velocity = [this](const btCollisionObject* object) {
            if (static_cast<ObjectKind>(object->getUserIndex2()) != ObjectKind::Body)
                return btVector3(0, 0, 0);
            const BodyRecord& record = bodies[static_cast<size_t>(object->getUserIndex())];
            return object->isStaticOrKinematicObject() ? record.body->getLinearVelocity()
                                                       : record.preStepVelocity;
        };
        // The manifold normal points from body1 to body0.
        btVector3 normal = swap ? -deepest->m_normalWorldOnB : deepest->m_normalWorldOnB;
        btVector3 relative = velocity(a) - velocity(b);
        if (swap) relative = -relative;
        CollisionEvent event;
        event.a = swap ? refB : refA;
        event.b = swap ? refA : refB;
        event.point =
            ToGlm((deepest->getPositionWorldOnA() + deepest->getPositionWorldOnB()) * 0.5f);
        event.normal = ToGlm(normal);
        event.relativeVelocity = ToGlm(relative);
        event.impactSpeed = std::max(0.0f, -relative.dot(normal));
        collisionEvents.push_back(event);
    }
    touching = std::move(now);
}

namespace {

// Gathers what overlaps one trigger: characters and non-static bodies, or anything when the
// trigger itself moves; a pair of triggers is kept once, under the lower id.
class TriggerContactCallback : public btCollisionWorld::ContactResultCallback {
public:
    TriggerContactCallback(const PhysicsWorld::Impl& impl, const btCollisionObject* trigger)
        : impl(impl),
          trigger(trigger),
          triggerStatic(impl.IsStaticBody(trigger)),
          triggerBox(trigger->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (other == trigger) return false;
        if (static_cast<ObjectKind>(other->getUserIndex2()) == ObjectKind::Probe) return false;
        if (triggerStatic && impl.IsStaticBody(other)) return false;
        if (!impl.Collides(static_cast<uint32_t>(trigger->getUserIndex3()),
                           static_cast<uint32_t>(other->getUserIndex3())))
            return false;
        if (!other->hasContactResponse()) {
            // Both are triggers: report the pair from the lower slot only.
            if (static_cast<ObjectKind>(other->getUserIndex2()) != ObjectKind::Body) return false;
            return other->getUserIndex() > trigger->getUserIndex();
        }
        // Most tests are of the character deep inside a box zone or clear of it.
        if (triggerBox &&
            static_cast<ObjectKind>(other->getUserIndex2()) == ObjectKind::Character &&
            other->getCollisionShape()->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
            switch (CapsuleAgainstBox(*trigger, *other)) {
                case TriggerFit::Inside:
                    found.insert(other);
                    return false;
                case TriggerFit::Apart:
                    return false;
                case TriggerFit::Close:
                    break;
            }
        }
        return true;
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int,
                             int, const btCollisionObjectWrapper* wrap1, int, int) override {
        if (point.getDistance() >= 0) return 0;
        const btCollisionObject* other = wrap0->getCollisionObject() == trigger
                                             ? wrap1->getCollisionObject()
                                             : wrap0->getCollisionObject();
        found.insert(other);
        return 0;
    }

    // Filled by Bullet's results and by the pairs needsCollision settles itself.
    mutable std::set<const btCollisionObject*> found;

private:
    const PhysicsWorld::Impl& impl;
    const btCollisionObject* trigger;
    bool triggerStatic;
    bool triggerBox;
};

}  // namespace

void PhysicsWorld::Impl::CollectTriggerEvents() {
    std::map<PairKey, Overlap> now;
    // A static trigger only reports characters and non-static bodies, and maps hold many static
    // triggers but few movers: the broadphase names the static triggers whose box touches a
    // mover's box, and only those get the costlier contact test.
    struct NearTriggers : btBroadphaseAabbCallback {
        const Impl& impl;
        std::vector<uint32_t>& out;
        NearTriggers(const Impl& impl, std::vector<uint32_t>& out) : impl(impl), out(out) {}
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (!o->hasContactResponse() && impl.IsStaticBody(o))
                out.push_back(static_cast<uint32_t>(o->getUserIndex()));
            return true;
        }
    };
    std::vector<uint32_t>& candidates = triggerScratch;
    candidates.clear();
    NearTriggers near(*this, candidates);
    auto addMover = [&](const btCollisionObject* o) {
        if (const btBroadphaseProxy* p = o->getBroadphaseHandle())
            broadphase.aabbTest(p->m_aabbMin, p->m_aabbMax, near);
    };
    for (const CharacterRecord& c : characters)
        if (c.alive && c.inWorld && c.object) addMover(c.object.get());
    for (uint32_t slot : nonStaticBodies) {
        const BodyRecord& b = bodies[slot];
        if (!b.alive || !b.inWorld || !b.body) continue;
        addMover(b.body.get());
        if (b.isTrigger) candidates.push_back(slot);  // a moving trigger is always tested
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (uint32_t slot : candidates) {
        BodyRecord& record = bodies[slot];
        if (!record.alive || !record.inWorld || !record.isTrigger) continue;
        TriggerContactCallback callback(*this, record.body.get());
        world.contactTest(record.body.get(), callback);
        if (callback.found.empty()) continue;
        ColliderRef trigger = RefOf(record.body.get());
        for (const btCollisionObject* object : callback.found) {
            ColliderRef other = RefOf(object);
            now[{KeyOf(trigger), KeyOf(other)}] = {trigger, other};
        }
    }
    for (const auto& [key, overlap] : overlaps) {
        if (!now.count(key))
            triggerEvents.push_back({TriggerEventKind::Exit, overlap.trigger, overlap.other});
    }
    for (const auto& [key, overlap] : now) {
        auto kind = overlaps.count(key) ? TriggerEventKind::Stay : TriggerEventKind::Enter;
        triggerEvents.push_back({kind, overlap.trigger, overlap.other});
    }
    overlaps = std::move(now);
}

}  // namespace hs
