/*
 * Decides on the CPU what a camera draws and how its window maps to the world. The planes taken
 * from a view-projection matrix travel in CullParams to the item test, which checks distance first
 * and the frustum after it. A second box test finds things standing between the eye and the point
 * it watches. Nothing here keeps state between calls.
 */
#include "engine/render/culling.h"

#include <algorithm>
#include <cmath>

namespace hs {

Frustum Frustum::FromMatrix(const glm::mat4& m) {
    // Gribb-Hartmann: each plane is the fourth row plus or minus another row.
    auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    // glm stores columns, so row r gathers element r of each of the four columns.
    Frustum f;
    f.planes = {row(3) + row(0), row(3) - row(0), row(3) + row(1),
                row(3) - row(1), row(3) + row(2), row(3) - row(2)};
    // With a unit normal, a plane's w is in world units.
    for (glm::vec4& p : f.planes) p /= glm::length(glm::vec3(p));
    return f;
}

bool Frustum::Intersects(const Aabb& box) const {
    if (box.Empty()) return false;
    glm::vec3 c = box.Center(), e = box.Extents();
    for (const glm::vec4& p : planes) {
        glm::vec3 n(p);
        // The box's reach from its centre along the normal: half sizes (1, 2, 3) against the
        // normal (0, 1, 0) give 2.
        float radius = glm::dot(e, glm::abs(n));
        if (glm::dot(n, c) + p.w < -radius) return false;
    }
    return true;
}

bool IsItemVisible(const CullParams& params, const Aabb& worldBox, int layer) {
    float limit = params.farClip;
    if (layer >= 0 && layer < int(kLayerCount) && params.layerDistances[size_t(layer)] > 0.0f)
        limit = params.layerDistances[size_t(layer)];
    // Both sides are squared, which spares a square root.
    glm::vec3 toItem = worldBox.Center() - params.cameraPosition;
    if (glm::dot(toItem, toItem) > limit * limit) return false;
    return params.frustum.Intersects(worldBox);
}

glm::vec3 CameraPositionFromView(const glm::mat4& view) {
    // The inverse view maps camera space to the world, so its last column is where the camera's
    // origin lands.
    return glm::vec3(glm::inverse(view)[3]);
}

bool SortedPassBefore(int queueA, float distanceA, int queueB, float distanceB) {
    if (queueA != queueB) return queueA < queueB;
    return distanceA > distanceB;
}

Ray ScreenPointToRay(glm::vec2 point, glm::vec2 viewportSize, const glm::mat4& view,
                     const glm::mat4& projection) {
    // In an 800 by 600 window, (0, 0) becomes (-1, 1) and (400, 300) becomes (0, 0); y flips
    // because window y runs down.
    glm::vec2 ndc(2.0f * point.x / viewportSize.x - 1.0f, 1.0f - 2.0f * point.y / viewportSize.y);
    glm::mat4 inv = glm::inverse(projection * view);
    glm::vec4 nearP = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 farP = inv * glm::vec4(ndc, 1.0f, 1.0f);
    glm::vec3 a = glm::vec3(nearP) / nearP.w, b = glm::vec3(farP) / farP.w;
    // Start on the near plane, which also serves orthographic cameras.
    return {a, glm::normalize(b - a)};
}

namespace {

bool Contains(const Aabb& b, glm::vec3 p) {
    return glm::all(glm::greaterThanEqual(p, b.min)) && glm::all(glm::lessThanEqual(p, b.max));
}

// Slab test of the segment a..b against the box.
bool SegmentCrosses(const Aabb& box, glm::vec3 a, glm::vec3 b) {
    glm::vec3 d = b - a;
    // The part of the segment inside the slabs so far. From x 0 to 10, a box spanning 4 to 6
    // narrows it to 0.4..0.6.
    float t0 = 0.0f, t1 = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-8f) {
            if (a[i] < box.min[i] || a[i] > box.max[i]) return false;
            continue;
        }
        float u = (box.min[i] - a[i]) / d[i], v = (box.max[i] - a[i]) / d[i];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

bool HidesWatchedPoint(const Aabb& worldBox, glm::vec3 eye, glm::vec3 watched) {
    // Things right at the watched point (the ground under the feet, a pickup in the hand) stay.
    constexpr float kShortOfWatched = 0.5f;
    if (worldBox.Empty() || Contains(worldBox, watched)) return false;
    if (Contains(worldBox, eye)) return true;
    glm::vec3 toEye = eye - watched;
    float length = glm::length(toEye);
    // Returning here also keeps the division below away from a zero length.
    if (length <= kShortOfWatched) return false;
    return SegmentCrosses(worldBox, eye, watched + toEye / length * kShortOfWatched);
}

}  // namespace hs
