// Ray casts, closest points and debug wireframes.

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/physics_world_internal.h"

namespace hs {

namespace {

// Hits closer than this to the origin mean the ray starts inside (or on) the collider.
constexpr float kInsideFraction = 1e-6f;

class RayCallback : public btCollisionWorld::RayResultCallback {
public:
    RayCallback(uint32_t mask, QueryTriggers triggers, bool all)
        : mask(mask), triggers(triggers), all(all) {
        m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
                  btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (static_cast<ObjectKind>(object->getUserIndex2()) == ObjectKind::Probe) return false;
        if (!((mask >> object->getUserIndex3()) & 1u)) return false;
        return triggers == QueryTriggers::Collide || object->hasContactResponse();
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result,
                             bool normalInWorldSpace) override {
        if (result.m_hitFraction < kInsideFraction) return m_closestHitFraction;
        btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                              : result.m_collisionObject->getWorldTransform()
                                                        .getBasis() *
                                                    result.m_hitNormalLocal;
        hits.push_back({result.m_collisionObject, result.m_hitFraction, normal});
        if (!all) m_closestHitFraction = result.m_hitFraction;
        m_collisionObject = result.m_collisionObject;
        return m_closestHitFraction;
    }

    struct Hit {
        const btCollisionObject* object;
        btScalar fraction;
        btVector3 normal;
    };
    std::vector<Hit> hits;

private:
    uint32_t mask;
    QueryTriggers triggers;
    bool all;
};

glm::vec3 ClosestOnSegment(glm::vec3 a, glm::vec3 b, glm::vec3 p) {
    glm::vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

// Closest point on a capsule along local Y (core = half the distance between cap centres).
glm::vec3 ClosestOnCapsule(glm::vec3 p, float radius, float halfCore) {
    glm::vec3 onAxis = ClosestOnSegment({0, -halfCore, 0}, {0, halfCore, 0}, p);
    glm::vec3 offset = p - onAxis;
    float len = glm::length(offset);
    return len <= radius ? p : onAxis + offset * (radius / len);
}

// Real-time collision detection's region test for the closest point on a triangle.
glm::vec3 ClosestOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    glm::vec3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    glm::vec3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

glm::vec3 ClosestOnMesh(const BodyRecord& record, glm::vec3 p) {
    const auto& v = record.meshVertices;
    auto vertex = [&v](int i) { return glm::vec3(v[3 * i], v[3 * i + 1], v[3 * i + 2]); };
    glm::vec3 best = p;
    float bestDistance = INFINITY;
    for (size_t i = 0; i + 2 < record.meshIndices.size(); i += 3) {
        glm::vec3 q = ClosestOnTriangle(p, vertex(record.meshIndices[i]),
                                        vertex(record.meshIndices[i + 1]),
                                        vertex(record.meshIndices[i + 2]));
        float d = glm::dot(q - p, q - p);
        if (d < bestDistance) {
            bestDistance = d;
            best = q;
        }
    }
    return best;
}

// Any other convex shape: GJK between the shape and a point.
glm::vec3 ClosestOnConvex(const btConvexShape& shape, const btTransform& transform, glm::vec3 p) {
    btSphereShape point(0);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(&point, &shape, &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = btTransform(btQuaternion::getIdentity(), ToBt(p));
    input.m_transformB = transform;
    btPointCollector output;
    gjk.getClosestPoints(input, output, nullptr);
    if (!output.m_hasResult || output.m_distance <= 0) return p;
    return ToGlm(output.m_pointInWorld);
}

class LineDrawer : public btIDebugDraw {
public:
    using Line = std::function<void(glm::vec3, glm::vec3, glm::vec3)>;
    explicit LineDrawer(const Line& line) : line(line) {}
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
        line(ToGlm(from), ToGlm(to), ToGlm(color));
    }
    void drawContactPoint(const btVector3&, const btVector3&, btScalar, int,
                          const btVector3&) override {}
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int) override {}
    int getDebugMode() const override { return DBG_DrawWireframe; }

private:
    const Line& line;
};

}  // namespace

std::vector<RayHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction,
                                             float maxDistance, uint32_t layerMask,
                                             QueryTriggers triggers) const {
    std::vector<RayHit> out;
    float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0)) return out;
    glm::vec3 dir = direction / len;
    // Bullet needs a finite ray; a kilometre stands in for "unlimited".
    float distance = std::min(maxDistance, 1.0e5f);
    glm::vec3 to = origin + dir * distance;
    RayCallback callback(layerMask, triggers, true);
    impl->world.rayTest(ToBt(origin), ToBt(to), callback);
    for (const auto& hit : callback.hits) {
        RayHit result;
        result.distance = static_cast<float>(hit.fraction) * distance;
        result.point = origin + dir * result.distance;
        result.normal = glm::normalize(ToGlm(hit.normal));
        if (glm::dot(result.normal, dir) > 0) result.normal = -result.normal;
        result.collider = impl->RefOf(hit.object);
        out.push_back(result);
    }
    std::sort(out.begin(), out.end(),
              [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return out;
}

std::optional<RayHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction,
                                            float maxDistance, uint32_t layerMask,
                                            QueryTriggers triggers) const {
    float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0)) return std::nullopt;
    glm::vec3 dir = direction / len;
    float distance = std::min(maxDistance, 1.0e5f);
    glm::vec3 to = origin + dir * distance;
    RayCallback callback(layerMask, triggers, false);
    impl->world.rayTest(ToBt(origin), ToBt(to), callback);
    if (callback.hits.empty()) return std::nullopt;
    auto nearest = std::min_element(callback.hits.begin(), callback.hits.end(),
                                    [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    RayHit result;
    result.distance = static_cast<float>(nearest->fraction) * distance;
    result.point = origin + dir * result.distance;
    result.normal = glm::normalize(ToGlm(nearest->normal));
    if (glm::dot(result.normal, dir) > 0) result.normal = -result.normal;
    result.collider = impl->RefOf(nearest->object);
    return result;
}

glm::vec3 PhysicsWorld::ClosestPoint(BodyId id, glm::vec3 point) const {
    const BodyRecord* record = impl->Find(id);
    if (!record) return point;
    const btTransform& transform = record->body->getWorldTransform();
    glm::vec3 local = ToGlm(transform.invXform(ToBt(point)));
    glm::vec3 closest;
    const btCollisionShape* shape = record->shape.get();
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            auto* box = static_cast<const btBoxShape*>(shape);
            glm::vec3 h = ToGlm(box->getHalfExtentsWithMargin());
            closest = glm::clamp(local, -h, h);
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            float r = static_cast<const btSphereShape*>(shape)->getRadius();
            float len = glm::length(local);
            closest = len <= r ? local : local * (r / len);
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto* capsule = static_cast<const btCapsuleShape*>(shape);
            closest = ClosestOnCapsule(local, capsule->getRadius(), capsule->getHalfHeight());
            break;
        }
        case TRIANGLE_MESH_SHAPE_PROXYTYPE:
            closest = ClosestOnMesh(*record, local);
            break;
        default:
            return ClosestOnConvex(*static_cast<const btConvexShape*>(shape), transform, point);
    }
    return ToGlm(transform * ToBt(closest));
}

glm::vec3 PhysicsWorld::ClosestPoint(CharacterId id, glm::vec3 point) const {
    const CharacterRecord* record = impl->Find(id);
    if (!record) return point;
    glm::vec3 center = record->position + record->desc.center;
    return center + ClosestOnCapsule(point - center, record->shape->getRadius(),
                                     record->shape->getHalfHeight());
}

void PhysicsWorld::DebugDraw(
    const std::function<void(glm::vec3 from, glm::vec3 to, glm::vec3 color)>& line) const {
    LineDrawer drawer(line);
    btDiscreteDynamicsWorld& world = impl->world;
    world.setDebugDrawer(&drawer);
    for (const BodyRecord& record : impl->bodies) {
        if (!record.inWorld) continue;
        btVector3 color(0.6f, 0.6f, 0.6f);
        if (record.isTrigger) color = {1.0f, 0.9f, 0.2f};
        else if (record.motion == MotionType::Moving || record.frozen) color = {0.3f, 0.5f, 1.0f};
        else if (record.motion == MotionType::Dynamic)
            color = record.body->getActivationState() == ISLAND_SLEEPING ? btVector3(0.1f, 0.4f, 0.1f)
                                                                         : btVector3(0.2f, 1.0f, 0.2f);
        world.debugDrawObject(record.body->getWorldTransform(), record.shape.get(), color);
    }
    for (const CharacterRecord& record : impl->characters) {
        if (record.inWorld)
            world.debugDrawObject(record.object->getWorldTransform(), record.shape.get(),
                                  btVector3(0.2f, 0.9f, 0.9f));
    }
    world.setDebugDrawer(nullptr);
}

}  // namespace hs
