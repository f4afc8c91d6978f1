// Ray casts, closest points and debug wireframes.

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "engine/physics/physics_world_internal.h"

namespace hs {

namespace {

// Hits closer than this to the origin mean the ray starts inside (or on) the collider.
constexpr float kInsideFraction = 1e-6f;

// Raycast and RaycastFirstEach turn away an origin with a NaN or infinite component here, before
// it can reach the slab tests or Bullet.
bool Finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Exact ray against a box in its local frame (slab test); nullopt when missed or when the
// origin is inside. Returns the distance and the local normal.
std::optional<std::pair<float, glm::vec3>> RayBox(glm::vec3 o, glm::vec3 d, glm::vec3 half,
                                                  float maxDistance) {
    // enter starts at 0 so faces behind the origin never count as entries, and exit starts at
    // maxDistance so a box beyond reach ends with enter > exit. With o.x = -5, d.x = 1 and half.x
    // = 1 the x slab spans 4 to 6, so the hit is at 4 with normal -x.
    float enter = 0, exit = maxDistance;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A direction parallel to this slab cannot be divided by. The ray is either outside the
        // slab for its whole length, which is a miss, or the slab puts no bound on it.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < -half[i] || o[i] > half[i]) return std::nullopt;
            continue;
        }
        float t0 = (-half[i] - o[i]) / d[i], t1 = (half[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        // The strict comparison leaves axis at -1 when no face lies ahead of the origin, which is
        // how an origin inside the box or exactly on its near face is told apart below. On a tie,
        // as at an exact edge, the lower axis keeps the normal.
        if (t0 > enter) {
            enter = t0;
            axis = i;
        }
        exit = std::min(exit, t1);
        if (enter > exit) return std::nullopt;
    }
    if (axis < 0) return std::nullopt;  // the origin is inside
    glm::vec3 normal(0.0f);
    // The entry face is the one the ray runs against, so its normal points opposite to the
    // direction along that axis.
    normal[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    return std::make_pair(enter, normal);
}

// Expects d of unit length, which fixes the quadratic's leading coefficient at 1. b is then half
// the linear coefficient and the nearer root is -b - sqrt(b * b - c).
std::optional<std::pair<float, glm::vec3>> RaySphere(glm::vec3 o, glm::vec3 d, float radius,
                                                     float maxDistance) {
    float b = glm::dot(o, d), c = glm::dot(o, o) - radius * radius;
    if (c <= 0) return std::nullopt;  // the origin is inside
    float disc = b * b - c;
    // With the origin outside, b > 0 means the ray heads away from the centre and both roots lie
    // behind it. A negative disc means the line passes the sphere by.
    if (b > 0 || disc < 0) return std::nullopt;
    float t = -b - std::sqrt(disc);
    if (t > maxDistance) return std::nullopt;
    // The hit point is one radius away from the centre, so dividing by the radius gives a unit
    // normal without a square root.
    return std::make_pair(t, (o + d * t) / radius);
}

// A capsule along local axis `up` (half the straight part `half`, radius r): the nearest entry
// into its straight part or either end sphere; nullopt when missed or when the origin is inside.
std::optional<std::pair<float, glm::vec3>> RayCapsule(glm::vec3 o, glm::vec3 d, int up, float half,
                                                      float r, float maxDistance) {
    glm::vec3 axis(0.0f);
    axis[up] = 1.0f;
    // The core point nearest to the origin decides whether the ray starts inside. This must be
    // settled first, since the surface tests below each see just one part of the capsule and could
    // report an entry that lies within another part.
    float along = std::clamp(glm::dot(o, axis), -half, half);
    if (glm::dot(o - axis * along, o - axis * along) <= r * r) return std::nullopt;
    std::optional<std::pair<float, glm::vec3>> best;
    // Up to three surfaces offer an entry and the smallest t wins. The inner half of each end
    // sphere lies inside the straight part, so an entry found there is beaten by the earlier one
    // on the outside.
    auto keep = [&](float t, glm::vec3 normal) {
        if (t <= maxDistance && (!best || t < best->first)) best = std::make_pair(t, normal);
    };
    // Dropping the components along the axis turns the endless cylinder into a circle in the
    // plane. dFlat is shorter than 1 unless the ray is perpendicular to the axis, so a has to stay
    // in the quadratic here, unlike in RaySphere.
    glm::vec3 oFlat = o - axis * glm::dot(o, axis), dFlat = d - axis * glm::dot(d, axis);
    float a = glm::dot(dFlat, dFlat), b = glm::dot(oFlat, dFlat),
          c = glm::dot(oFlat, oFlat) - r * r;
    // When a is near zero the ray runs along the axis and can enter through an end sphere only;
    // dividing by a would blow up.
    if (a > 1e-12f && b * b - a * c >= 0) {
        float t = (-b - std::sqrt(b * b - a * c)) / a;
        // The cylinder is endless but the straight part is not. A crossing beyond half, or a root
        // behind the origin, is dropped here and left to the end spheres.
        if (t >= 0 && std::abs(glm::dot(o + d * t, axis)) <= half) keep(t, (oFlat + dFlat * t) / r);
    }
    for (float end : {-half, half})
        if (auto hit = RaySphere(o - axis * end, d, r, maxDistance)) keep(hit->first, hit->second);
    return best;
}

// Tests colliders met along a ray; boxes, spheres and capsules (most of a level, and the
// characters) are solved exactly here, everything else by Bullet's ray test against that one
// object.
class RayWalker {
public:
    using Accept = std::function<bool(const btCollisionObject*)>;
    // With all set, limit stays at the full distance and each object hit is recorded. Otherwise
    // each accepted hit shortens the ray for the objects tested after it. An empty accept takes
    // every hit; pretests switches on the hull plane test in Process.
    RayWalker(glm::vec3 origin, glm::vec3 dir, float distance, uint32_t mask,
              QueryTriggers triggers, bool all, bool pretests, Accept accept = {})
        : pretests(pretests),
          accept(std::move(accept)),
          origin(origin),
          dir(dir),
          distance(distance),
          mask(mask),
          triggers(triggers),
          all(all),
          limit(distance) {
        // A single-hit walk allocates at its first hit only: most rays (the camera's ten a
        // frame) hit nothing.
        if (all) hits.reserve(8);
    }

    // Starts the walk again along another ray, the hit list's room kept.
    void Restart(glm::vec3 newOrigin, glm::vec3 newDir, float newDistance) {
        // limit must go back to the new length, or the last ray's hit would cut this one short.
        // The mask, trigger rule and filter carry over from construction.
        origin = newOrigin, dir = newDir, distance = newDistance, limit = newDistance;
        hits.clear();
    }

    // How far the ray still needs to look: the nearest hit so far ends a single-hit walk.
    float Limit() const { return limit; }

    // Whether this ray looks at the object at all: its kind, layer and trigger flag.
    bool Considers(const btCollisionObject* object) const {
        // The engine's tags travel in Bullet's user indices: index 2 holds the ObjectKind and
        // index 3 the layer number. A layer of 3 is tested against bit 3 of the mask, value 8, so
        // layers have to stay within 0 to 31.
        if (static_cast<ObjectKind>(object->getUserIndex2()) == ObjectKind::Probe) return false;
        if (!((mask >> object->getUserIndex3()) & 1u)) return false;
        return triggers == QueryTriggers::Collide || object->hasContactResponse();
    }

    // Records a hit through Add if the ray enters the object within the current limit. The result
    // is true on every path, and the walks here don't look at it.
    bool Process(const btCollisionObject* object) {
        if (!Considers(object)) return true;
        const btTransform& transform = object->getWorldTransform();
        const btCollisionShape* shape = object->getCollisionShape();
        int type = shape->getShapeType();
        if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE ||
            type == CAPSULE_SHAPE_PROXYTYPE) {
            // The ray goes into the shape's frame: the origin takes the full inverse transform,
            // the direction the inverse rotation alone. A rotation keeps lengths, so a distance
            // found there is also the world distance.
            glm::vec3 localOrigin = ToGlm(transform.invXform(ToBt(origin)));
            glm::vec3 localDir = ToGlm(transform.getBasis().transpose() * ToBt(dir));
            std::optional<std::pair<float, glm::vec3>> hit;
            if (type == BOX_SHAPE_PROXYTYPE) {
                // Bullet keeps a box's extents with the collision margin taken off, so the margin
                // has to be added back to get the box's real faces.
                auto* box = static_cast<const btBoxShape*>(shape);
                hit = RayBox(localOrigin, localDir, ToGlm(box->getHalfExtentsWithMargin()), limit);
            } else if (type == SPHERE_SHAPE_PROXYTYPE) {
                auto* sphere = static_cast<const btSphereShape*>(shape);
                hit = RaySphere(localOrigin, localDir, sphere->getRadius(), limit);
            } else {
                auto* capsule = static_cast<const btCapsuleShape*>(shape);
                hit = RayCapsule(localOrigin, localDir, capsule->getUpAxis(),
                                 capsule->getHalfHeight(), capsule->getRadius(), limit);
            }
            // A normal is a direction, so it is turned back to world space by the basis without
            // the translation.
            if (hit) Add(object, hit->first, ToGlm(transform.getBasis() * ToBt(hit->second)));
            return true;
        }
        // A hull may carry its face planes in the user pointer. RayMissesHull can prove a miss but
        // not a hit, so a false answer, or a hull without planes, goes on to Bullet's own test.
        if (pretests && type == CONVEX_HULL_SHAPE_PROXYTYPE && shape->getUserPointer() &&
            RayMissesHull(*static_cast<const HullBounds*>(shape->getUserPointer()),
                          ToGlm(transform.invXform(ToBt(origin))),
                          ToGlm(transform.getBasis().transpose() * ToBt(dir)), limit))
            return true;
        // Bullet is given the ray only as far as the current limit, so it cannot report anything
        // farther than the nearest hit so far. Its fraction is relative to this shortened ray:
        // with limit 50, a fraction of 0.2 means a distance of 10.
        btVector3 from = ToBt(origin), to = ToBt(origin + dir * limit);
        btCollisionWorld::ClosestRayResultCallback single(from, to);
        // Mesh triangles facing away from the ray are ignored, and convex shapes are solved by the
        // GJK cast in place of Bullet's default subsimplex cast.
        single.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces |
                         btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to),
                                        const_cast<btCollisionObject*>(object), shape, transform,
                                        single);
        // A hit right at the origin means the ray starts inside (or on) the collider.
        if (single.hasHit() && single.m_closestHitFraction > kInsideFraction)
            Add(object, single.m_closestHitFraction * limit, ToGlm(single.m_hitNormalWorld));
        return true;
    }

    // Nearest first; a single-hit walk keeps only the nearest.
    std::vector<RayHitRecord> hits;

private:
    // The filter runs after a hit has been solved and before limit changes. In a single-hit walk
    // the solvers were already held to limit, so whatever arrives here is no farther than the
    // stored hit and may replace it without a comparison.
    void Add(const btCollisionObject* object, float at, glm::vec3 normal) {
        // A hit the caller does not take leaves the ray looking as far as before.
        if (accept && !accept(object)) return;
        if (!all) {
            hits.clear();
            limit = at;
        }
        hits.push_back({object, at, normal});
    }

    bool pretests;
    Accept accept;
    // World space. dir must have unit length, because the solvers' ray parameters are used
    // directly as distances.
    glm::vec3 origin, dir;
    float distance;
    uint32_t mask;
    QueryTriggers triggers;
    bool all;
    // The farthest distance still of interest, handed to each solver as its maximum. It equals the
    // ray's length until a single-hit walk accepts a hit, and then that hit's distance.
    float limit;
};

// Entry distance of a ray into a box, if it enters within limit.
[[gnu::always_inline]] inline bool RayEntersAabb(const glm::vec3& o, const glm::vec3& inverse,
                                                 const glm::vec3& lo, const glm::vec3& hi,
                                                 float limit, float& enter) {
    // Branch-free slab test: this runs for every tree node a ray passes.
    glm::vec3 a = (lo - o) * inverse, b = (hi - o) * inverse;
    // Taking the smaller and larger crossing per axis makes the sign of the direction irrelevant,
    // so no swap or branch is needed.
    glm::vec3 near = glm::min(a, b), far = glm::max(a, b);
    // The 0 gives an origin inside the box an entry distance of 0 instead of a negative one, so
    // such boxes sort first in the front-to-back walks.
    enter = std::max(std::max(near.x, near.y), std::max(near.z, 0.0f));
    float exit = std::min(std::min(far.x, far.y), std::min(far.z, limit));
    return enter <= exit;
}

// Uses the bounds held by the broadphase as a cheap filter before an exact test. An object without
// a proxy is reported as not entered, and so is never hit.
bool RayEntersProxy(glm::vec3 o, glm::vec3 inverse, const btCollisionObject* object, float limit) {
    const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
    float enter;
    return proxy && RayEntersAabb(o, inverse, ToGlm(proxy->m_aabbMin), ToGlm(proxy->m_aabbMax),
                                  limit, enter);
}

// Top-down median split on the longest axis of the item centres.
StaticTree::Ref BuildTree(StaticTree& tree, uint32_t begin, uint32_t end) {
    // Ranges of up to four items become leaves. Ten items split into 5 and 5, and each 5 into
    // leaves of 2 and 3. The range must not be empty, since a count of zero is what the walks read
    // as an inner node.
    constexpr uint32_t kLeafItems = 4;
    // A Ref has two readings: with count above zero, index is the first of count entries in
    // tree.items; with count zero, index names an entry in tree.nodes. The inner branch below
    // doesn't set count and relies on its default being zero.
    StaticTree::Ref ref;
    ref.lo = glm::vec3(INFINITY);
    ref.hi = glm::vec3(-INFINITY);
    glm::vec3 centreLo(INFINITY), centreHi(-INFINITY);
    for (uint32_t i = begin; i < end; ++i) {
        const StaticTree::Item& item = tree.items[i];
        ref.lo = glm::min(ref.lo, item.lo);
        ref.hi = glm::max(ref.hi, item.hi);
        // lo + hi is twice the centre. The halving is skipped because these values are only
        // compared with each other.
        centreLo = glm::min(centreLo, item.lo + item.hi);
        centreHi = glm::max(centreHi, item.lo + item.hi);
    }
    if (end - begin <= kLeafItems) {
        ref.index = begin;
        ref.count = end - begin;
        return ref;
    }
    glm::vec3 spread = centreHi - centreLo;
    int axis = spread.x >= spread.y && spread.x >= spread.z ? 0 : (spread.y >= spread.z ? 1 : 2);
    // Halving by count and not by position keeps both sides non-empty even when all centres
    // coincide, so the recursion ends and the depth grows with the logarithm of the item count.
    // The fixed stacks of the walks depend on that.
    uint32_t mid = begin + (end - begin) / 2;
    // A partition around mid is enough, as the order within each half doesn't matter. Items move
    // only between begin and end, so building one cell's tree leaves the ranges of the others
    // intact.
    std::nth_element(tree.items.begin() + begin, tree.items.begin() + mid, tree.items.begin() + end,
                     [axis](const StaticTree::Item& a, const StaticTree::Item& b) {
                         return a.lo[axis] + a.hi[axis] < b.lo[axis] + b.hi[axis];
                     });
    // The node is remembered by index, because the recursive calls append to tree.nodes and may
    // move its storage. A reference taken here could dangle by the time the children are stored.
    ref.index = static_cast<uint32_t>(tree.nodes.size());
    tree.nodes.emplace_back();
    StaticTree::Ref left = BuildTree(tree, begin, mid);
    StaticTree::Ref right = BuildTree(tree, mid, end);
    tree.nodes[ref.index].child[0] = left;
    tree.nodes[ref.index].child[1] = right;
    return ref;
}

// Files the items into grid cells of about 64 by their centre, wide ones into their own tree,
// and builds the wide ones' tree (each cell's own waits for its first query).
void BuildGrid(StaticTree& tree) {
    constexpr float kItemsPerCell = 64;
    // Bounds with lo above hi mark an empty tree. The walks test for exactly that before they look
    // at index or count.
    tree.big = {glm::vec3(INFINITY), glm::vec3(-INFINITY), 0, 0};
    tree.cells.clear();
    tree.gridSide = 0;
    if (tree.items.empty()) return;
    glm::vec2 lo(INFINITY), hi(-INFINITY);
    for (const StaticTree::Item& item : tree.items) {
        // The grid lies in the horizontal plane: the y of these vec2 values holds world z, here
        // and in gridOrigin.
        glm::vec2 centre((item.lo.x + item.hi.x) * 0.5f, (item.lo.z + item.hi.z) * 0.5f);
        lo = glm::min(lo, centre);
        hi = glm::max(hi, centre);
    }
    // The floor of 1 keeps cellSize above zero when there is one static or all centres coincide;
    // the cell lookup divides by it.
    float extent = std::max(std::max(hi.x - lo.x, hi.y - lo.y), 1.0f);
    // 6400 items make 100 cells' worth, so 10 cells a side. 1000 items give about 3.95, rounded up
    // to 4.
    float cellsPerSide = std::sqrt(static_cast<float>(tree.items.size()) / kItemsPerCell);
    tree.gridSide = std::clamp(static_cast<int>(std::ceil(cellsPerSide)), 1, 256);
    // The slight stretch keeps the farthest centre inside the last cell: with an extent of 100 and
    // 10 cells a side, 100 / 10.001 is just under 10 and lands in cell 9.
    tree.cellSize = extent / static_cast<float>(tree.gridSide) * 1.0001f;
    tree.gridOrigin = lo;
    int side = tree.gridSide;
    auto key = [&tree, side](const StaticTree::Item& item) {
        // Whatever is filed into a cell is at most half a cell wide in x and z. The queries widen
        // their cell range by a fixed margin and would miss items if wider ones were let in here.
        if (item.hi.x - item.lo.x > tree.cellSize * 0.5f ||
            item.hi.z - item.lo.z > tree.cellSize * 0.5f)
            return side * side;  // wide: the big tree
        auto cell = [&tree, side](float v, float o) {
            return std::clamp(static_cast<int>((v - o) / tree.cellSize), 0, side - 1);
        };
        // Cells are numbered row by row, z * side + x, the same formula the queries use to find
        // them again.
        return cell((item.lo.z + item.hi.z) * 0.5f, tree.gridOrigin.y) * side +
               cell((item.lo.x + item.hi.x) * 0.5f, tree.gridOrigin.x);
    };
    // A counting sort by cell (stable, one key per item): a comparison sort calling the key
    // twice per comparison was most of a rebuild after a map's statics arrived.
    size_t buckets = static_cast<size_t>(side * side) + 1;
    // Counts are stored one slot late so that the running sum turns them into ranges: bucket k
    // owns items start[k] up to start[k + 1]. Bucket sizes 2, 0 and 3 give 0, 2, 2, 5.
    std::vector<uint32_t> start(buckets + 1, 0);
    std::vector<uint32_t> keys(tree.items.size());
    for (size_t i = 0; i < tree.items.size(); ++i) {
        keys[i] = static_cast<uint32_t>(key(tree.items[i]));
        ++start[keys[i] + 1];
    }
    for (size_t k = 0; k < buckets; ++k) start[k + 1] += start[k];
    std::vector<StaticTree::Item> sorted(tree.items.size());
    // A separate write position per bucket, because start itself is still needed for the ranges
    // below.
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (size_t i = 0; i < tree.items.size(); ++i) sorted[next[keys[i]]++] = tree.items[i];
    tree.items.swap(sorted);
    tree.cells.assign(static_cast<size_t>(side * side),
                      {glm::vec3(INFINITY), glm::vec3(-INFINITY), 0, 0});
    // Cells begin as built, so an empty one is never handed to BuildTree. The loop below clears
    // the mark for cells that hold items.
    tree.cellBuilt.assign(static_cast<size_t>(side * side), 1);
    // The last bucket holds the wide items. Their tree is built at once, and only if there are
    // some.
    if (start[buckets - 1] != start[buckets])
        tree.big = BuildTree(tree, start[buckets - 1], start[buckets]);
    // A cell's own tree is built when a query first reaches it (EnsureCell): the statics of a
    // big level mostly lie where no ray or sweep of the moment goes. Its bounds are known now.
    for (size_t k = 0; k + 1 < buckets; ++k) {
        if (start[k] == start[k + 1]) continue;
        StaticTree::Ref& cell = tree.cells[k];
        for (uint32_t i = start[k]; i < start[k + 1]; ++i) {
            cell.lo = glm::min(cell.lo, tree.items[i].lo);
            cell.hi = glm::max(cell.hi, tree.items[i].hi);
        }
        // Until EnsureCell runs, index and count merely describe the cell's range in tree.items,
        // and EnsureCell takes its arguments from them.
        cell.index = start[k];
        cell.count = start[k + 1] - start[k];
        tree.cellBuilt[k] = 0;
    }
}

// The cell's tree, built on first use.
const StaticTree::Ref& EnsureCell(StaticTree& tree, size_t k) {
    // Building reorders the cell's own items and appends nodes, so a query can change the tree.
    // tree.cells is not resized here, which keeps the returned reference, and others already
    // handed out, valid until the next BuildGrid.
    StaticTree::Ref& cell = tree.cells[k];
    if (!tree.cellBuilt[k]) {
        cell = BuildTree(tree, cell.index, cell.index + cell.count);
        tree.cellBuilt[k] = 1;
    }
    return cell;
}

// Front to back, so the nearest hit so far prunes every farther branch.
void WalkTree(const StaticTree& tree, const StaticTree::Ref& root, float rootEnter,
              const std::vector<BodyRecord>& bodies, glm::vec3 origin, glm::vec3 inverse,
              RayWalker& walker) {
    struct Entry {
        const StaticTree::Ref* ref;
        float enter;
    };
    // Each step takes one entry off and puts back at most two, so the stack grows by no more than
    // one per level. Median splits keep the depth far below 128.
    Entry stack[128];
    int top = 0;
    float enter;
    stack[top++] = {&root, rootEnter};
    while (top > 0) {
        Entry entry = stack[--top];
        // The limit may have dropped since this entry was pushed, so it is checked again before
        // the branch is opened.
        if (entry.enter > walker.Limit()) continue;
        const StaticTree::Ref& ref = *entry.ref;
        if (ref.count > 0) {
            for (uint32_t i = ref.index; i < ref.index + ref.count; ++i) {
                // Bounds first: they sit in the tree's own array, the records do not.
                const StaticTree::Item& item = tree.items[i];
                if (!RayEntersAabb(origin, inverse, item.lo, item.hi, walker.Limit(), enter))
                    continue;
                const BodyRecord& record = bodies[item.slot];
                // The tree isn't edited when a body changes. An item whose record no longer
                // carries this build's stamp, or is out of the world, is stale and is passed over
                // until the next rebuild.
                if (record.treeStamp == tree.stamp && record.inWorld)
                    walker.Process(record.body.get());
            }
            continue;
        }
        const StaticTree::Node& node = tree.nodes[ref.index];
        Entry children[2];
        int count = 0;
        for (const StaticTree::Ref& child : node.child) {
            if (RayEntersAabb(origin, inverse, child.lo, child.hi, walker.Limit(), enter))
                children[count++] = {&child, enter};
        }
        // Push the farther child first so the nearer one is walked first.
        if (count == 2 && children[0].enter < children[1].enter)
            std::swap(children[0], children[1]);
        for (int i = 0; i < count; ++i) stack[top++] = children[i];
    }
}

void WalkStaticTree(StaticTree& tree, const std::vector<BodyRecord>& bodies, glm::vec3 origin,
                    glm::vec3 dir, glm::vec3 inverse, RayWalker& walker) {
    float enter;
    // The wide statics go first: a hit among them shortens the limit before the range of cells is
    // worked out. The first comparison skips an empty tree.
    if (tree.big.lo.x <= tree.big.hi.x &&
        RayEntersAabb(origin, inverse, tree.big.lo, tree.big.hi, walker.Limit(), enter))
        WalkTree(tree, tree.big, enter, bodies, origin, inverse, walker);
    if (tree.gridSide == 0) return;
    // The cells under the ray's segment, nearest first.
    glm::vec3 end = origin + dir * walker.Limit();
    // Floor and clamp let a ray begin or end outside the grid. It then looks at the border cells,
    // whose bounds reject it if it doesn't reach them.
    auto cell = [&tree](float v, float o) {
        return std::clamp(static_cast<int>(std::floor((v - o) / tree.cellSize)), 0,
                          tree.gridSide - 1);
    };
    // Items are filed by their centre and reach at most half a cell beyond it.
    float margin = tree.cellSize * 0.5f;
    // With cells of 10, a grid origin of 0 and a ray running from x = 12 to 37, the margin of 5
    // widens the span to 7..42 and picks columns 0 to 4.
    int x0 = cell(std::min(origin.x, end.x) - margin, tree.gridOrigin.x);
    int x1 = cell(std::max(origin.x, end.x) + margin, tree.gridOrigin.x);
    int z0 = cell(std::min(origin.z, end.z) - margin, tree.gridOrigin.y);
    int z1 = cell(std::max(origin.z, end.z) + margin, tree.gridOrigin.y);
    struct Candidate {
        const StaticTree::Ref* ref;
        float enter;
    };
    // Pointers into tree.cells are gathered first and sorted by entry distance, so the walk below
    // can stop at the first cell that begins beyond the nearest hit.
    std::vector<Candidate> candidates;
    candidates.reserve(static_cast<size_t>((x1 - x0 + 1) * (z1 - z0 + 1)));
    for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
            const auto k = static_cast<size_t>(z * tree.gridSide + x);
            const StaticTree::Ref& root = tree.cells[k];
            if (root.lo.x > root.hi.x) continue;  // empty cell
            // The bounds are tested before EnsureCell, so a cell the ray doesn't enter costs no
            // tree build.
            if (RayEntersAabb(origin, inverse, root.lo, root.hi, walker.Limit(), enter))
                candidates.push_back({&EnsureCell(tree, k), enter});
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.enter < b.enter; });
    for (const Candidate& candidate : candidates) {
        // The list is sorted, so every later cell starts at least as far away and the loop can end
        // here instead of skipping.
        if (candidate.enter > walker.Limit()) break;
        WalkTree(tree, *candidate.ref, candidate.enter, bodies, origin, inverse, walker);
    }
}

// Every static in the tree whose bounds overlap the box, with the bounds the ray walk tests.
void CollectStaticsInBox(const StaticTree& tree, const StaticTree::Ref& root,
                         const std::vector<BodyRecord>& bodies, glm::vec3 lo, glm::vec3 hi,
                         std::vector<RayCandidate>& out) {
    // Touching boxes count as overlapping. Results are appended to out, so callers can gather from
    // several trees into one list.
    auto overlaps = [&lo, &hi](glm::vec3 a, glm::vec3 b) {
        return a.x <= hi.x && a.y <= hi.y && a.z <= hi.z && b.x >= lo.x && b.y >= lo.y &&
               b.z >= lo.z;
    };
    if (root.lo.x > root.hi.x || !overlaps(root.lo, root.hi)) return;
    const StaticTree::Ref* stack[128];
    int top = 0;
    stack[top++] = &root;
    while (top > 0) {
        const StaticTree::Ref& ref = *stack[--top];
        if (ref.count > 0) {
            for (uint32_t i = ref.index; i < ref.index + ref.count; ++i) {
                const StaticTree::Item& item = tree.items[i];
                if (!overlaps(item.lo, item.hi)) continue;
                const BodyRecord& record = bodies[item.slot];
                // The same staleness check as in WalkTree; the two must agree for batched and
                // single rays to see the same statics.
                if (record.treeStamp == tree.stamp && record.inWorld)
                    out.push_back({item.lo, item.hi, record.body.get()});
            }
            continue;
        }
        for (const StaticTree::Ref& child : tree.nodes[ref.index].child)
            if (overlaps(child.lo, child.hi)) stack[top++] = &child;
    }
}

// A segment of zero length yields its one point instead of dividing by zero. For a = (0,-1,0), b =
// (0,1,0) and p = (2,3,0), t is 8 / 4 = 2, clamped to 1, which gives b.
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
    // A point inside the capsule is its own closest point. This case also catches a point right on
    // the axis, where len is 0 and the division would fail.
    return len <= radius ? p : onAxis + offset * (radius / len);
}

// Real-time collision detection's region test for the closest point on a triangle.
glm::vec3 ClosestOnTriangle(glm::vec3 p, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // Corners and edges are ruled out one after another, and each test leans on the earlier ones
    // having failed, so their order matters. The dot products place p, seen from each corner,
    // along the edges ab and ac.
    glm::vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    glm::vec3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    float vc = d1 * d4 - d3 * d2;
    // vc <= 0 puts p on the outer side of edge ab. For a = (0,0,0), b = (4,0,0), c = (0,4,0) and p
    // = (1,-2,0), d1 is 4 and d3 is -12, so the fraction is 4 / 16 and the answer (1,0,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    glm::vec3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // p projects inside the face, and va, vb and vc are the weights of a, b and c before scaling.
    // In the same triangle p = (1,1,5) gives 128, 64 and 64, so b and c each weigh 0.25 and the
    // answer is (1,1,0).
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Tests each triangle in turn, so the cost grows with the mesh. p is in the mesh's own frame. A
// mesh has no inside: the answer is a surface point wherever p lies, and p itself only comes back
// untouched if there is no triangle to choose.
glm::vec3 ClosestOnMesh(const BodyRecord& record, glm::vec3 p) {
    const auto& v = record.meshVertices;
    auto vertex = [&v](int i) { return glm::vec3(v[3 * i], v[3 * i + 1], v[3 * i + 2]); };
    glm::vec3 best = p;
    float bestDistance = INFINITY;
    for (size_t i = 0; i + 2 < record.meshIndices.size(); i += 3) {
        glm::vec3 q =
            ClosestOnTriangle(p, vertex(record.meshIndices[i]), vertex(record.meshIndices[i + 1]),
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
    // A sphere of radius zero stands for the point. It is object A and the shape object B, because
    // Bullet reports the contact position on B, which is the point wanted.
    btSphereShape point(0);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(&point, &shape, &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = btTransform(btQuaternion::getIdentity(), ToBt(p));
    input.m_transformB = transform;
    btPointCollector output;
    gjk.getClosestPoints(input, output, nullptr);
    // No result, or a distance of zero or less, means the point touches or lies inside the shape;
    // it is then returned as is, like in the box, sphere and capsule cases.
    if (!output.m_hasResult || output.m_distance <= 0) return p;
    return ToGlm(output.m_pointInWorld);
}

// Passes Bullet's debug lines on to a plain callback. Contact points, warnings and text are
// swallowed.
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
    // A reference and not a copy, so the callback has to outlive the drawer. DebugDraw keeps both
    // within one call.
    const Line& line;
};

}  // namespace

// Returns true only when the clipped stretch of the ray is empty, so a true answer is proof of a
// miss. o and d are in the hull's frame, and a point x is inside a plane when dot(n, x) <= w.
// Without planes the answer is false.
bool RayMissesHull(const HullBounds& bounds, glm::vec3 o, glm::vec3 d, float limit) {
    // The part of the ray inside every plane, clipped one plane at a time.
    float enter = 0, exit = limit;
    for (const glm::vec4& plane : bounds.planes) {
        glm::vec3 n(plane);
        // room is how far the origin lies inside the plane, negative when outside, and along is
        // how fast the ray moves outward. For n = (1,0,0), w = 1, o = (5,0,0) and d = (-1,0,0),
        // room is -4 and along is -1, so the ray gets inside at t = 4.
        float along = glm::dot(n, d), room = plane.w - glm::dot(n, o);
        if (std::abs(along) < 1e-12f) {
            if (room < 0) return true;  // parallel, and outside
            continue;
        }
        float t = room / along;
        // Moving outward, the crossing is where the ray leaves this plane's inner side; moving
        // inward, it is where it gets in.
        if (along > 0)
            exit = std::min(exit, t);
        else
            enter = std::max(enter, t);
        if (enter > exit) return true;
    }
    return false;
}

// Switches the hull plane test that each later query hands to its RayWalker. A survey taken under
// the other setting stops holding, see SurveyHolds.
void PhysicsWorld::SetCastShortcuts(bool on) {
    impl->castShortcuts = on;
}

// Gives at most one hit per collider, its entry point, nearest first. Colliders that the ray
// starts inside are left out.
std::vector<RayHit> PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction,
                                             float maxDistance, uint32_t layerMask,
                                             QueryTriggers triggers) const {
    return impl->Raycast(origin, direction, maxDistance, layerMask, triggers, true);
}

// Compares bounding boxes only, so true means a body's bounds overlap the box and not that its
// shape does. Objects of another ObjectKind don't count.
bool PhysicsWorld::AnyBodyNear(glm::vec3 lo, glm::vec3 hi, uint32_t layerMask,
                               QueryTriggers triggers) const {
    struct Finder : btBroadphaseAabbCallback {
        uint32_t mask = 0;
        bool withTriggers = false;
        bool found = false;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // The callback answers true in every case, so once a body is found the remaining
            // proxies are dismissed by this check and not by ending the walk.
            if (found || !object || object->getUserIndex2() != static_cast<int>(ObjectKind::Body))
                return true;
            if (!(mask & (1u << static_cast<uint32_t>(object->getUserIndex3())))) return true;
            if (!withTriggers &&
                (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
                return true;
            found = true;
            return true;
        }
    } finder;
    finder.mask = layerMask;
    // Matches the trigger rule of RayWalker::Considers: objects without contact response count
    // only under Collide.
    finder.withTriggers = triggers == QueryTriggers::Collide;
    impl->broadphase.aabbTest(ToBt(lo), ToBt(hi), finder);
    return finder.found;
}

// accept is asked in the order the walk meets hits, not by distance, so it may see colliders that
// turn out not to be the nearest. A refused one doesn't block the ray, and colliders behind it can
// still be returned.
std::optional<RayHit> PhysicsWorld::RaycastFirst(
    glm::vec3 origin, glm::vec3 direction, float maxDistance, uint32_t layerMask,
    QueryTriggers triggers, const std::function<bool(const ColliderRef&)>& accept) const {
    std::vector<RayHit> hits =
        impl->Raycast(origin, direction, maxDistance, layerMask, triggers, false, accept);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

namespace {

// Doubles would be rounded on the way into placement, and a tiny move could then pass for no move
// at all.
static_assert(sizeof(btScalar) == sizeof(float), "RaySurvey keeps placements as floats");

// Records what decides how a ray treats the object: its bounds, its placement, and the flags, kind
// and layer that RayWalker::Considers reads. SameSeen compares two such records later.
RaySurvey::Seen See(const RayCandidate& c) {
    RaySurvey::Seen s{c.lo, c.hi, c.object, {}, 0, 0, 0};
    const btTransform& t = c.object->getWorldTransform();
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k) s.placement[size_t(row * 3 + k)] = t.getBasis()[row][k];
    // Entries 0 to 8 hold the rotation row by row, 9 to 11 the position.
    for (int k = 0; k < 3; ++k) s.placement[size_t(9 + k)] = t.getOrigin()[k];
    s.flags = c.object->getCollisionFlags();
    s.kind = c.object->getUserIndex2();
    s.layer = c.object->getUserIndex3();
    return s;
}

// To the bit: a zero's sign or another NaN would be another walk.
template <class T>
bool SameBits(const T& a, const T& b) {
    // Compares raw bytes, so it suits only types without padding, whose contents would be
    // undefined. It is used here for the bounds and the placement.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool SameSeen(const RaySurvey::Seen& a, const RaySurvey::Seen& b) {
    return a.object == b.object && SameBits(a.lo, b.lo) && SameBits(a.hi, b.hi) &&
           SameBits(a.placement, b.placement) && a.flags == b.flags && a.kind == b.kind &&
           a.layer == b.layer;
}

}  // namespace

// Gathers the candidates in the survey's box again and compares them one by one with those
// recorded. Order counts too, so the same objects listed differently, as a tree rebuild may do,
// read as a change. The caller's filter isn't asked again.
bool PhysicsWorld::SurveyHolds(const RaySurvey& survey) const {
    if (!survey.taken || survey.colliders != impl->collidersMade ||
        survey.shortcuts != impl->castShortcuts)
        return false;
    // The shared scratch list is taken for the length of the call and put back at the end, so its
    // storage is reused by later queries.
    std::vector<RayCandidate> near = std::move(impl->rayCandidates);
    near.clear();
    impl->RayCandidatesIn(survey.lo, survey.hi, near);
    bool holds = near.size() == survey.seen.size();
    for (size_t i = 0; holds && i < near.size(); ++i)
        holds = SameSeen(See(near[i]), survey.seen[i]);
    impl->rayCandidates = std::move(near);
    return holds;
}

std::vector<std::optional<RayHit>> PhysicsWorld::RaycastFirstEach(
    std::span<const RayCast> rays, uint32_t layerMask, QueryTriggers triggers,
    const std::function<bool(const ColliderRef&)>& accept, RaySurvey* survey) const {
    // Allocates the result and leaves the work to the span overload; a caller with a buffer of its
    // own can use that one directly.
    std::vector<std::optional<RayHit>> out(rays.size());
    RaycastFirstEach(rays, layerMask, triggers, accept, out, survey);
    return out;
}

// Gathers the colliders once for a box around all the rays, then runs each ray over that list.
// This pays off for rays that lie close together; scattered ones make a large box with many
// candidates. out[r] answers rays[r], and a ray without a hit or with invalid input leaves it
// empty.
void PhysicsWorld::RaycastFirstEach(std::span<const RayCast> rays, uint32_t layerMask,
                                    QueryTriggers triggers,
                                    const std::function<bool(const ColliderRef&)>& accept,
                                    std::span<std::optional<RayHit>> out, RaySurvey* survey) const {
    assert(out.size() == rays.size());
    // Cleared first, so that the early return for a batch without a valid ray leaves a survey that
    // SurveyHolds rejects.
    if (survey) survey->taken = false;
    for (std::optional<RayHit>& hit : out) hit.reset();
    struct Prepared {
        glm::vec3 origin, dir, inverse;
        float distance;
        bool valid;
    };
    // A batch as small as the camera's is prepared on the stack.
    constexpr size_t kOnStack = 16;
    std::array<Prepared, kOnStack> small;
    std::vector<Prepared> large;
    // Views whichever storage is in use. large is sized before the view is taken and must not grow
    // afterwards.
    std::span<Prepared> prepared;
    if (rays.size() <= kOnStack) {
        prepared = std::span(small).first(rays.size());
    } else {
        large.resize(rays.size());
        prepared = large;
    }
    glm::vec3 lo(INFINITY), hi(-INFINITY);
    for (size_t r = 0; r < rays.size(); ++r) {
        const Ray& ray = rays[r].ray;
        Prepared& p = prepared[r];
        p.valid = false;
        float len = glm::length(ray.direction);
        // The comparisons are written negated so that a NaN length or distance fails them too. A
        // rejected ray also stays out of the common box, which it could otherwise spoil.
        if (!(len > 0) || !std::isfinite(len) || !(rays[r].maxDistance > 0) || !Finite(ray.origin))
            continue;
        p.origin = ray.origin;
        p.dir = ray.direction / len;
        p.distance = std::min(rays[r].maxDistance, 1.0e5f);  // as Raycast: Bullet needs an end
        // A large finite number replaces the infinity of 1 / 0: an origin exactly on a box face
        // would give 0 * infinity, a NaN, but gives 0 this way. With faces at -1 and 2 from the
        // origin the slab spans -1e30 to 2e30 and sets no bound; at 1 and 2 its entry lies far
        // beyond any limit.
        for (int i = 0; i < 3; ++i) p.inverse[i] = p.dir[i] == 0 ? 1e30f : 1.0f / p.dir[i];
        glm::vec3 end = p.origin + p.dir * p.distance;
        lo = glm::min(lo, glm::min(p.origin, end));
        hi = glm::max(hi, glm::max(p.origin, end));
        p.valid = true;
    }
    // The box is still inverted if no ray was valid. out has been reset already, so there is
    // nothing left to do.
    if (!(lo.x <= hi.x)) return;
    // Everything a ray can enter overlaps the rays' box; a little more keeps rounding out.
    const glm::vec3 pad(1e-2f);
    // The scratch lists are borrowed, so that a filter casting rays of its own stays correct.
    std::vector<RayCandidate> near = std::move(impl->rayCandidates);
    std::vector<signed char> taken = std::move(impl->rayTaken);
    near.clear();
    impl->RayCandidatesIn(lo - pad, hi + pad, near);
    if (survey) {
        *survey = {.taken = true,
                   .lo = lo - pad,
                   .hi = hi + pad,
                   .colliders = impl->collidersMade,
                   .shortcuts = impl->castShortcuts,
                   .seen = std::move(survey->seen),
                   .refs = std::move(survey->refs),
                   .answers = std::move(survey->answers)};
        // The three lists were moved over from the previous survey to keep their storage. seen and
        // refs are refilled here and answers at the end; entry i of each belongs to the same
        // collider.
        survey->seen.clear();
        survey->refs.clear();
        for (const RayCandidate& c : near) {
            survey->seen.push_back(See(c));
            survey->refs.push_back(impl->RefOf(c.object));
        }
    }
    // Whether the caller takes a candidate is asked once for all the rays, and only of those a
    // ray may hit at all; refused ones are never solved exactly.
    taken.assign(near.size(), -1);
    // One walker for all the rays, started again for each.
    RayWalker walker({}, {}, 0.0f, layerMask, triggers, false, impl->castShortcuts);
    // The walker gets no filter of its own, because the answers are kept in taken and shared by
    // the rays.
    for (size_t r = 0; r < rays.size() && !near.empty(); ++r) {
        if (!prepared[r].valid) continue;
        const Prepared& p = prepared[r];
        walker.Restart(p.origin, p.dir, p.distance);
        float enter;
        for (size_t i = 0; i < near.size(); ++i) {
            const RayCandidate& c = near[i];
            // Cheap tests come first: the bounds against the limit as shortened by this ray's hits
            // so far, then kind, layer and trigger rule. Only what passes both is put to the
            // filter.
            if (!RayEntersAabb(p.origin, p.inverse, c.lo, c.hi, walker.Limit(), enter) ||
                !walker.Considers(c.object))
                continue;
            // -1 means not asked yet, 0 refused, 1 taken. The filter is asked before the exact
            // test, so unlike in Raycast it may see a collider that no ray hits.
            if (taken[i] < 0) taken[i] = !accept || accept(impl->RefOf(c.object)) ? 1 : 0;
            if (taken[i]) walker.Process(c.object);
        }
        if (!walker.hits.empty()) out[r] = impl->ToRayHit(walker.hits.front(), p.origin, p.dir);
    }
    // Copied before the list goes back to the scratch storage. An entry still at -1 is a collider
    // the filter was never asked about.
    if (survey) survey->answers = taken;
    impl->rayCandidates = std::move(near);
    impl->rayTaken = std::move(taken);
}

// Appends to out whatever has bounds overlapping the box, from the wide statics, the grid cells,
// the loose statics, the non-static bodies and the characters. Layers and triggers aren't looked
// at here; the ray walker does that.
void PhysicsWorld::Impl::RayCandidatesIn(glm::vec3 lo, glm::vec3 hi,
                                         std::vector<RayCandidate>& out) const {
    const_cast<Impl*>(this)->broadphase.CatchUp(ToBt(lo), ToBt(hi));
    // Loose statics are scanned one by one, so the tree is rebuilt once they outgrow 64 plus an
    // eighth of its items. With 800 items that happens at the 165th. Raycast applies the same
    // threshold.
    if (!staticTree.built || staticTree.loose.size() > 64 + staticTree.items.size() / 8)
        RebuildStaticTree();
    StaticTree& tree = staticTree;
    CollectStaticsInBox(tree, tree.big, bodies, lo, hi, out);
    if (tree.gridSide > 0) {
        // Items are filed by their centre and reach at most half a cell beyond it.
        auto cell = [&tree](float v, float o) {
            return std::clamp(static_cast<int>(std::floor((v - o) / tree.cellSize)), 0,
                              tree.gridSide - 1);
        };
        float margin = tree.cellSize * 0.5f;
        int x0 = cell(lo.x - margin, tree.gridOrigin.x),
            x1 = cell(hi.x + margin, tree.gridOrigin.x);
        int z0 = cell(lo.z - margin, tree.gridOrigin.y),
            z1 = cell(hi.z + margin, tree.gridOrigin.y);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const auto k = static_cast<size_t>(z * tree.gridSide + x);
                const StaticTree::Ref& bounds = tree.cells[k];
                // An empty cell has infinite inverted bounds and fails this test, and a cell
                // outside the box isn't built for nothing.
                if (bounds.lo.x <= hi.x && bounds.lo.y <= hi.y && bounds.lo.z <= hi.z &&
                    bounds.hi.x >= lo.x && bounds.hi.y >= lo.y && bounds.hi.z >= lo.z)
                    CollectStaticsInBox(tree, EnsureCell(tree, k), bodies, lo, hi, out);
            }
    }
    // Moving and loose objects aren't in the tree, so their bounds come from the broadphase.
    // Without a proxy there are none, and the object is left out.
    auto addProxy = [&out, &lo, &hi](const btCollisionObject* object) {
        const btBroadphaseProxy* proxy = object->getBroadphaseHandle();
        if (!proxy) return;
        glm::vec3 a = ToGlm(proxy->m_aabbMin), b = ToGlm(proxy->m_aabbMax);
        if (a.x <= hi.x && a.y <= hi.y && a.z <= hi.z && b.x >= lo.x && b.y >= lo.y && b.z >= lo.z)
            out.push_back({a, b, object});
    };
    // The list may still name a slot whose loose flag has been cleared, so both the flag and the
    // presence in the world are checked.
    for (uint32_t slot : tree.loose)
        if (bodies[slot].loose && bodies[slot].inWorld) addProxy(bodies[slot].body.get());
    for (uint32_t slot : nonStaticBodies)
        if (bodies[slot].inWorld) addProxy(bodies[slot].body.get());
    for (const CharacterRecord& record : characters)
        if (record.inWorld) addProxy(record.object.get());
}

RayHit PhysicsWorld::Impl::ToRayHit(const RayHitRecord& hit, glm::vec3 origin,
                                    glm::vec3 dir) const {
    RayHit result;
    result.distance = hit.distance;
    result.point = origin + dir * hit.distance;
    result.normal = glm::normalize(hit.normal);
    // The reported normal faces back toward the ray's origin, whichever side the solver gave: for
    // dir (0,0,1) a normal of (0,0,1) becomes (0,0,-1).
    if (glm::dot(result.normal, dir) > 0) result.normal = -result.normal;
    result.collider = RefOf(hit.object);
    return result;
}

std::optional<RayHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction,
                                            float maxDistance, uint32_t layerMask,
                                            QueryTriggers triggers) const {
    std::vector<RayHit> hits =
        impl->Raycast(origin, direction, maxDistance, layerMask, triggers, false);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

// Shared by the single, filtered and all-hits casts. The direction may have any length, as it is
// normalised here and distances stay in world units. Invalid input gives an empty list.
std::vector<RayHit> PhysicsWorld::Impl::Raycast(
    glm::vec3 origin, glm::vec3 direction, float maxDistance, uint32_t layerMask,
    QueryTriggers triggers, bool all, const std::function<bool(const ColliderRef&)>& accept) const {
    std::vector<RayHit> out;
    float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0) || !Finite(origin)) return out;
    glm::vec3 dir = direction / len;
    // Bullet needs a finite ray; 100 km stands in for "unlimited".
    float distance = std::min(maxDistance, 1.0e5f);
    RayWalker::Accept takes;
    // The wrapper holds accept by reference, which is fine because the walker ends with this call.
    // Without a filter takes stays empty, and Add then skips the lookup of the collider's
    // reference.
    if (accept)
        takes = [this, &accept](const btCollisionObject* object) { return accept(RefOf(object)); };
    RayWalker walker(origin, dir, distance, layerMask, triggers, all, castShortcuts,
                     std::move(takes));
    glm::vec3 end = origin + dir * distance;
    const_cast<Impl*>(this)->broadphase.CatchUp(ToBt(glm::min(origin, end)),
                                                ToBt(glm::max(origin, end)));
    glm::vec3 inverse;
    for (int i = 0; i < 3; ++i) inverse[i] = dir[i] == 0 ? 1e30f : 1.0f / dir[i];
    // Statics through their tree, recently changed statics, then the few things that move.
    size_t staticCount = staticTree.items.size();
    if (!staticTree.built || staticTree.loose.size() > 64 + staticCount / 8) RebuildStaticTree();
    // In a single-hit cast a static hit found here shortens Limit(), so most objects in the linear
    // loops below can fall at the bounds check.
    WalkStaticTree(staticTree, bodies, origin, dir, inverse, walker);
    for (uint32_t slot : staticTree.loose) {
        const BodyRecord& record = bodies[slot];
        if (record.loose && record.inWorld &&
            RayEntersProxy(origin, inverse, record.body.get(), walker.Limit()))
            walker.Process(record.body.get());
    }
    for (uint32_t slot : nonStaticBodies) {
        const BodyRecord& record = bodies[slot];
        if (record.inWorld && RayEntersProxy(origin, inverse, record.body.get(), walker.Limit()))
            walker.Process(record.body.get());
    }
    for (const CharacterRecord& record : characters) {
        if (record.inWorld && RayEntersProxy(origin, inverse, record.object.get(), walker.Limit()))
            walker.Process(record.object.get());
    }
    for (const RayHitRecord& hit : walker.hits) out.push_back(ToRayHit(hit, origin, dir));
    // The walker lists hits in the order objects were tested, which says nothing about distance,
    // so an all-hits result needs this sort.
    std::sort(out.begin(), out.end(),
              [](const RayHit& a, const RayHit& b) { return a.distance < b.distance; });
    return out;
}

void PhysicsWorld::Impl::RebuildStaticTree() const {
    const_cast<Impl*>(this)->SettleAll();  // the tree holds every static by its transform
    StaticTree& tree = staticTree;
    // The statics on the loose list go into the new tree with the others, so their flags are
    // cleared along with the list. A flag left set would outlive its entry.
    for (uint32_t slot : tree.loose) const_cast<BodyRecord&>(bodies[slot]).loose = false;
    tree.loose.clear();
    tree.items.clear();
    // BuildGrid and BuildTree only append nodes, so the old ones have to be dropped here.
    tree.nodes.clear();
    // A new stamp disowns every record of the previous build at once, without a pass to reset
    // them. When the addition wraps to 0, 1 is used instead.
    tree.stamp = tree.stamp + 1 == 0 ? 1 : tree.stamp + 1;  // zero means "not in the tree"
    for (size_t slot = 0; slot < bodies.size(); ++slot) {
        auto& record = const_cast<BodyRecord&>(bodies[slot]);
        if (!record.alive || !record.inWorld || record.motion != MotionType::Static) continue;
        btVector3 lo, hi;
        // The bounds come from the shape at the body's current transform, not from the broadphase.
        record.shape->getAabb(record.body->getWorldTransform(), lo, hi);
        tree.items.push_back({ToGlm(lo), ToGlm(hi), static_cast<uint32_t>(slot)});
        // Marks the record as belonging to this build; the walks ignore an item whose record
        // doesn't carry the stamp. The item refers back by slot, because BuildGrid is about to
        // reorder the items.
        record.treeStamp = tree.stamp;
    }
    BuildGrid(tree);
    tree.built = true;
}

// A point inside a solid shape comes back unchanged, while a triangle mesh gives its nearest
// surface point even then. An unknown id also returns the point itself.
glm::vec3 PhysicsWorld::ClosestPoint(BodyId id, glm::vec3 point) const {
    BodyRecord* record = impl->Find(id);
    if (!record) return point;
    // Must come before the world transform is read just below.
    impl->Settle(*record);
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
            // The first case also covers the centre itself, where len is 0 and there is no
            // direction to scale.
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
        // Works in world space and so returns directly, past the conversion at the end. The cast
        // requires that a shape without a case above is convex.
        default:
            return ClosestOnConvex(*static_cast<const btConvexShape*>(shape), transform, point);
    }
    return ToGlm(transform * ToBt(closest));
}

// A character's capsule stays upright along Y, so shifting by its centre is enough and no rotation
// is applied. The centre comes from the record's position, not from the Bullet object.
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
    // The world holds a pointer to a drawer on this function's stack, so it has to be taken away
    // again before returning.
    world.setDebugDrawer(&drawer);
    impl->SettleAll();
    for (const BodyRecord& record : impl->bodies) {
        if (!record.inWorld) continue;
        btVector3 color(0.6f, 0.6f, 0.6f);
        // The first match decides: a trigger is yellow however it moves, and a frozen body is blue
        // like a moving one, even if dynamic. Awake dynamic bodies are bright green, sleeping ones
        // dark green, and the rest, the statics, keep the grey.
        if (record.isTrigger)
            color = {1.0f, 0.9f, 0.2f};
        else if (record.motion == MotionType::Moving || record.frozen)
            color = {0.3f, 0.5f, 1.0f};
        else if (record.motion == MotionType::Dynamic)
            color = record.body->getActivationState() == ISLAND_SLEEPING
                        ? btVector3(0.1f, 0.4f, 0.1f)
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
