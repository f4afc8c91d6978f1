#pragma once
// Visibility on the CPU: view frustum, per-layer cull distances, the ordering of the sorted pass
// and screen-to-world rays. Kept apart from GL so it is tested headless.

#include <array>
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/geometry.h"
#include "engine/render/mesh_builder.h"

namespace hs {

/// Number of object layers (a 32-bit layer mask).
/// Per-layer maximum draw distance from the camera; 0 means the camera's far plane.
using LayerCullDistances = std::array<float, kLayerCount>;

/// Six planes (inward normals, xyz·p + w >= 0 inside) taken from a view-projection matrix.
struct Frustum {
    std::array<glm::vec4, 6> planes{};  ///< left, right, bottom, top, near, far

    /// Planes of the volume that `viewProjection` maps into the GL clip cube.
    static Frustum FromMatrix(const glm::mat4& viewProjection);
    /// False only when the box lies wholly outside one plane (conservative).
    bool Intersects(const Aabb& worldBox) const;
};

/// What a camera needs to decide whether an item is drawn.
struct CullParams {
    Frustum frustum;                      ///< camera frustum
    glm::vec3 cameraPosition{0.0f};       ///< world position of the eye
    float farClip = 1000.0f;              ///< distance used for layers whose entry is 0
    LayerCullDistances layerDistances{};  ///< all 0: every layer uses farClip
};

/// True when an item with these world bounds on this layer is drawn: inside the frustum and
/// its bounds centre no farther than the layer's cull distance. Layers outside [0,32) are drawn
/// with the far plane only.
bool IsItemVisible(const CullParams& params, const Aabb& worldBox, int layer);

/// True when a drawn thing with these bounds stands between the eye and the point it watches, so
/// it is drawn see-through: the segment from the eye to just short of the point crosses the
/// box, and the box holds neither the watched point (a tunnel the character runs in) nor both
/// ends (a backdrop round the whole view).
bool HidesWatchedPoint(const Aabb& worldBox, glm::vec3 eye, glm::vec3 watched);

/// Eye position encoded in a view matrix.
glm::vec3 CameraPositionFromView(const glm::mat4& view);

/// Sort key of the sorted pass: lower queue first, then farther first (back to front).
bool SortedPassBefore(int queueA, float distanceA, int queueB, float distanceB);

/// A half line in world space.

/// The ray from the near plane through a point given in window pixels (origin top-left, y down).
Ray ScreenPointToRay(glm::vec2 point, glm::vec2 viewportSize, const glm::mat4& view,
                     const glm::mat4& projection);

}  // namespace hs
