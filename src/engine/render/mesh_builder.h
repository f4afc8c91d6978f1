#pragma once
// Procedural meshes for the game's content: primitives and composition of primitives into one
// mesh with per-part tints. CPU only; the renderer uploads a MeshData once.

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace hs {

/// Axis-aligned box; an empty box has min > max.
struct Aabb {
    glm::vec3 min{1e30f};   ///< smallest corner
    glm::vec3 max{-1e30f};  ///< largest corner

    /// True when no point was added.
    bool Empty() const { return min.x > max.x; }
    /// Grows the box to hold the point.
    void Add(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    /// Centre point.
    glm::vec3 Center() const { return (min + max) * 0.5f; }
    /// Half the size along each axis.
    glm::vec3 Extents() const { return (max - min) * 0.5f; }
    /// The box that holds this box after the transform (used for world-space culling).
    Aabb Transformed(const glm::mat4& m) const;
};

/// Triangle mesh on the CPU. Every vertex array has the same length; colours tint per part.
struct MeshData {
    std::vector<glm::vec3> positions;  ///< object-space positions
    std::vector<glm::vec3> normals;    ///< unit normals
    std::vector<glm::vec2> uvs;        ///< texture coordinates in [0,1]
    std::vector<glm::vec4> colors;     ///< per-vertex tint, white unless composed with a tint
    std::vector<uint32_t> indices;     ///< counter-clockwise triangles

    /// Number of vertices.
    size_t VertexCount() const { return positions.size(); }
    /// Number of triangles.
    size_t TriangleCount() const { return indices.size() / 3; }
    /// Bounds of all positions.
    Aabb Bounds() const;
    /// True when the arrays agree in length and every index is in range.
    bool IsValid() const;
};

/// Builders of primitive meshes, all centred on the origin unless noted.
namespace mesh {

/// Box with the given full size; flat normals per face.
MeshData Box(glm::vec3 size = glm::vec3(1.0f));
/// UV sphere.
MeshData Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
/// Capsule along Y; height is the full height including both caps (at least 2*radius).
MeshData Capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int capRings = 8);
/// Closed cylinder along Y.
MeshData Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 24);
/// Closed cone along Y, base at -height/2, tip at +height/2.
MeshData Cone(float radius = 0.5f, float height = 1.0f, int segments = 24);
/// Plane in XZ facing +Y, subdivided into cells along each side.
MeshData Plane(float width = 1.0f, float depth = 1.0f, int cells = 1);
/// Wedge: full size box whose top slopes from +Y at -Z down to the bottom at +Z.
MeshData Ramp(glm::vec3 size = glm::vec3(1.0f));
/// Torus in the XZ plane.
MeshData Torus(float majorRadius = 0.5f, float minorRadius = 0.15f, int segments = 32,
               int sides = 12);
/// One side of a mesh: the triangles whose centre lies at x <= 0 (side -1) or x > 0 (side 1),
/// so the two sides together are the whole mesh; side 0 is the whole mesh. A pair of legs drawn as
/// one part swings leg by leg this way.
MeshData SideOf(const MeshData& m, int side);

/// Appends `part` to `target`, transformed by `transform` and tinted by `tint`.
void Append(MeshData& target, const MeshData& part, const glm::mat4& transform = glm::mat4(1.0f),
            const glm::vec4& tint = glm::vec4(1.0f));

}  // namespace mesh
}  // namespace hs
