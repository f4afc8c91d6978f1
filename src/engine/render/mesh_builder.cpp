/*
 * Generates primitive triangle meshes and joins them into larger ones. Flat faces go through
 * AddPolygon and round walls through AddLathe, which spins a list of rings around Y, while the
 * plane and the torus lay out their own vertex grids. These paths all end in AddVertex and
 * AddTriangle, which keep the vertex arrays equally long. Append then merges finished parts,
 * offsetting their indices and correcting normals and winding. No state is kept between calls.
 */
#include "engine/render/mesh_builder.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace hs {

// The w result is dropped, so the matrix must be affine. An empty box comes back unchanged, since
// its inverted corners would give negative extents.
Aabb Aabb::Transformed(const glm::mat4& m) const {
    if (Empty()) return *this;
    // Arvo: project the extents on each world axis instead of transforming eight corners.
    glm::vec3 center = glm::vec3(m * glm::vec4(Center(), 1.0f));
    glm::vec3 ext = Extents();
    glm::vec3 worldExt(0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        glm::vec3 column = glm::vec3(m[axis]);
        // Absolute values make each axis push the box outwards whatever its direction. A unit cube
        // turned 45 degrees about Y gets 0.5 * 0.707 from both X and Z, so its half size along x
        // grows from 0.5 to 0.707.
        worldExt += glm::abs(column) * ext[axis];
    }
    return {center - worldExt, center + worldExt};
}

Aabb MeshData::Bounds() const {
    Aabb box;
    for (const glm::vec3& p : positions) box.Add(p);
    return box;
}

bool MeshData::IsValid() const {
    size_t n = positions.size();
    if (normals.size() != n || uvs.size() != n || colors.size() != n) return false;
    if (indices.size() % 3 != 0) return false;
    return std::all_of(indices.begin(), indices.end(), [n](uint32_t i) { return i < n; });
}

namespace mesh {
namespace {

constexpr float kTau = glm::two_pi<float>();

// Pushes to all four vertex arrays together so their lengths stay equal. White is neutral when
// Append multiplies in a tint.
uint32_t AddVertex(MeshData& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    m.colors.emplace_back(1.0f);
    return static_cast<uint32_t>(m.positions.size() - 1);
}

void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    m.indices.insert(m.indices.end(), {a, b, c});
}

// Flat convex polygon fanned from its first point; the winding follows the given normal so
// callers can list corners in any rotational order.
void AddPolygon(MeshData& m, const std::vector<glm::vec3>& points, glm::vec3 normal) {
    normal = glm::normalize(normal);
    // A helper nearly parallel to the normal gives a cross product close to zero, which cannot be
    // normalized, so normals near Y use X instead.
    glm::vec3 helper = std::abs(normal.y) > 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 tangent = glm::normalize(glm::cross(helper, normal));
    glm::vec3 bitangent = glm::cross(normal, tangent);
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec3& p : points) {
        glm::vec2 q(glm::dot(p, tangent), glm::dot(p, bitangent));
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    // UVs stretch the polygon's bounding rectangle over 0 to 1; the floor prevents a division by
    // zero when the points have no width in one direction.
    glm::vec2 span = glm::max(hi - lo, glm::vec2(1e-6f));
    uint32_t first = static_cast<uint32_t>(m.positions.size());
    for (const glm::vec3& p : points) {
        glm::vec2 q(glm::dot(p, tangent), glm::dot(p, bitangent));
        AddVertex(m, p, normal, (q - lo) / span);
    }
    // The turn of the first three points stands for the whole polygon, so there must be at least
    // three and they must not lie on one line. Five corners yield three triangles.
    bool flip = glm::dot(glm::cross(points[1] - points[0], points[2] - points[0]), normal) < 0.0f;
    for (uint32_t i = 1; i + 1 < points.size(); ++i) {
        if (flip)
            AddTriangle(m, first, first + i + 1, first + i);
        else
            AddTriangle(m, first, first + i, first + i + 1);
    }
}

// One ring of a surface of revolution around Y: height, radius and the normal in (r, y).
struct ProfilePoint {
    float y;
    // AddLathe compares this with zero exactly, so a pole has to be stored as 0; a tiny positive
    // remainder would bring back sliver triangles.
    float radius;
    glm::vec2 normal;  // x = outward, y = up
};

// Sweeps a profile (listed top to bottom) around Y. Rings of radius zero are poles and get no
// degenerate triangles.
void AddLathe(MeshData& m, const std::vector<ProfilePoint>& profile, int segments) {
    uint32_t first = static_cast<uint32_t>(m.positions.size());
    const int columns = segments + 1;  // the seam is duplicated for the uv wrap
    for (size_t i = 0; i < profile.size(); ++i) {
        const ProfilePoint& pp = profile[i];
        float v = profile.size() > 1 ? float(i) / float(profile.size() - 1) : 0.0f;
        for (int j = 0; j < columns; ++j) {
            float phi = kTau * float(j) / float(segments);
            glm::vec3 dir(std::cos(phi), 0.0f, std::sin(phi));
            glm::vec3 n = glm::normalize(dir * pp.normal.x + glm::vec3(0, pp.normal.y, 0));
            AddVertex(m, dir * pp.radius + glm::vec3(0, pp.y, 0), n,
                      {1.0f - float(j) / float(segments), 1.0f - v});
        }
    }
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        for (int j = 0; j < segments; ++j) {
            // a and b are neighbours on the upper ring, c and d lie below them. At an upper pole a
            // and b coincide, so a b d has no area; at a lower pole c and d coincide and a d c has
            // none.
            uint32_t a = first + uint32_t(i * columns + j), b = a + 1;
            uint32_t c = a + uint32_t(columns), d = c + 1;
            if (profile[i].radius > 0.0f) AddTriangle(m, a, b, d);
            if (profile[i + 1].radius > 0.0f) AddTriangle(m, a, d, c);
        }
    }
}

// The disk has its own vertices with a vertical normal, so the rim it shares with a side wall
// stays a hard edge in lighting. There is no centre vertex: 24 segments make 22 triangles.
void AddDisk(MeshData& m, float y, float radius, bool facingUp, int segments) {
    std::vector<glm::vec3> ring;
    for (int j = 0; j < segments; ++j) {
        float phi = kTau * float(j) / float(segments);
        ring.emplace_back(radius * std::cos(phi), y, radius * std::sin(phi));
    }
    AddPolygon(m, ring, {0, facingUp ? 1.0f : -1.0f, 0});
}

// Rings of a sphere between two polar angles; the upper half sits at yTop, the lower at yBottom
// (apart for a capsule, both zero for a sphere).
std::vector<ProfilePoint> SphereProfile(float radius, int rings, float yTop, float yBottom,
                                        float thetaFrom, float thetaTo) {
    std::vector<ProfilePoint> out;
    for (int i = 0; i <= rings; ++i) {
        float theta = thetaFrom + (thetaTo - thetaFrom) * float(i) / float(rings);
        float s = std::sin(theta), c = std::cos(theta);
        float center = theta <= glm::half_pi<float>() + 1e-6f ? yTop : yBottom;
        out.push_back({center + radius * c, radius * s, {s, c}});
    }
    return out;
}

}  // namespace

MeshData Box(glm::vec3 size) {
    MeshData m;
    glm::vec3 h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            // u and v span the face along the other two axes. Their cyclic order winds correctly
            // for the positive side; AddPolygon reverses the negative one. Faces share no
            // vertices, which gives 24 of them and 12 triangles.
            glm::vec3 n(0.0f);
            n[axis] = sign;
            glm::vec3 u(0.0f), v(0.0f);
            u[(axis + 1) % 3] = h[(axis + 1) % 3];
            v[(axis + 2) % 3] = h[(axis + 2) % 3];
            glm::vec3 c = n * h[axis];
            AddPolygon(m, {c - u - v, c + u - v, c + u + v, c - u + v}, n);
        }
    }
    return m;
}

MeshData Sphere(float radius, int segments, int rings) {
    assert(segments >= 3 && rings >= 2);
    MeshData m;
    auto profile = SphereProfile(radius, rings, 0.0f, 0.0f, 0.0f, glm::pi<float>());
    profile.back().radius = 0.0f;  // exact south pole
    AddLathe(m, profile, segments);
    return m;
}

MeshData Capsule(float radius, float height, int segments, int capRings) {
    assert(segments >= 3 && capRings >= 1);
    MeshData m;
    // Half the length of the straight part: height 2 and radius 0.5 give 0.5. A height below twice
    // the radius is clamped to 0, and the result is a sphere of the full radius.
    float half = std::max(0.0f, height * 0.5f - radius);
    auto profile = SphereProfile(radius, capRings, half, -half, 0.0f, glm::half_pi<float>());
    // Starting just past the equator makes SphereProfile place this ring at -half instead of half;
    // the next statement then puts it exactly on the equator. The band between the two equator
    // rings becomes the straight wall.
    auto lower = SphereProfile(radius, capRings, half, -half, glm::half_pi<float>() + 1e-4f,
                               glm::pi<float>());
    lower.front() = {-half, radius, {1.0f, 0.0f}};
    lower.back().radius = 0.0f;
    profile.insert(profile.end(), lower.begin(), lower.end());
    AddLathe(m, profile, segments);
    return m;
}

MeshData Cylinder(float radius, float height, int segments) {
    MeshData m;
    float h = height * 0.5f;
    AddLathe(m, {{h, radius, {1, 0}}, {-h, radius, {1, 0}}}, segments);
    AddDisk(m, h, radius, true, segments);
    AddDisk(m, -h, radius, false, segments);
    return m;
}

MeshData Cone(float radius, float height, int segments) {
    MeshData m;
    float h = height * 0.5f;
    // Perpendicular to the side, which runs radius outwards for height downwards: radius 0.5 and
    // height 1 give (1, 0.5), about (0.89, 0.45) once normalized.
    glm::vec2 n = glm::normalize(glm::vec2(height, radius));
    AddLathe(m, {{h, 0.0f, n}, {-h, radius, n}}, segments);
    AddDisk(m, -h, radius, false, segments);
    return m;
}

MeshData Plane(float width, float depth, int cells) {
    cells = std::max(1, cells);
    MeshData m;
    for (int i = 0; i <= cells; ++i) {
        for (int j = 0; j <= cells; ++j) {
            float u = float(j) / float(cells), v = float(i) / float(cells);
            AddVertex(m, {(u - 0.5f) * width, 0.0f, (v - 0.5f) * depth}, {0, 1, 0}, {u, v});
        }
    }
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            uint32_t a = uint32_t(i * (cells + 1) + j), b = a + 1;
            uint32_t c = a + uint32_t(cells + 1), d = c + 1;
            AddTriangle(m, a, c, d);
            AddTriangle(m, a, d, b);
        }
    }
    return m;
}

MeshData Ramp(glm::vec3 size) {
    MeshData m;
    glm::vec3 h = size * 0.5f;
    glm::vec3 bl(-h.x, -h.y, h.z), br(h.x, -h.y, h.z);      // front bottom edge
    glm::vec3 kbl(-h.x, -h.y, -h.z), kbr(h.x, -h.y, -h.z);  // back bottom edge
    glm::vec3 ktl(-h.x, h.y, -h.z), ktr(h.x, h.y, -h.z);    // back top edge
    AddPolygon(m, {bl, br, kbr, kbl}, {0, -1, 0});
    AddPolygon(m, {kbl, kbr, ktr, ktl}, {0, 0, -1});
    // The slope drops size.y while it runs size.z towards +Z, so this vector is at right angles to
    // it; AddPolygon normalizes it.
    AddPolygon(m, {ktl, ktr, br, bl}, {0, size.z, size.y});
    AddPolygon(m, {kbl, ktl, bl}, {-1, 0, 0});
    AddPolygon(m, {kbr, ktr, br}, {1, 0, 0});
    return m;
}

// Triangles are not cut: one that spans the middle goes whole to the side of its mean x, so
// corners at -1, -1 and 1 count as left.
MeshData SideOf(const MeshData& m, int side) {
    if (side == 0) return m;
    MeshData out;
    // Maps old vertex numbers to new ones, so a vertex used by several kept triangles is copied
    // once and unused ones are left out. UINT32_MAX marks a vertex not copied yet.
    std::vector<uint32_t> remap(m.VertexCount(), UINT32_MAX);
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const uint32_t* tri = &m.indices[t];
        float x = (m.positions[tri[0]].x + m.positions[tri[1]].x + m.positions[tri[2]].x) / 3.0f;
        // A triangle right on the middle goes with the left side, so the halves never lose one.
        if (side < 0 ? x > 0.0f : x <= 0.0f) continue;
        for (int k = 0; k < 3; ++k) {
            uint32_t v = tri[k];
            if (remap[v] == UINT32_MAX) {
                remap[v] = static_cast<uint32_t>(out.positions.size());
                out.positions.push_back(m.positions[v]);
                out.normals.push_back(m.normals[v]);
                out.uvs.push_back(m.uvs[v]);
                out.colors.push_back(m.colors[v]);
            }
            out.indices.push_back(remap[v]);
        }
    }
    return out;
}

MeshData Torus(float majorRadius, float minorRadius, int segments, int sides) {
    assert(segments >= 3 && sides >= 3);
    MeshData m;
    for (int i = 0; i <= sides; ++i) {
        float theta = kTau * float(i) / float(sides);
        for (int j = 0; j <= segments; ++j) {
            float phi = kTau * float(j) / float(segments);
            glm::vec3 dir(std::cos(phi), 0.0f, std::sin(phi));
            glm::vec3 n = dir * std::cos(theta) + glm::vec3(0, std::sin(theta), 0);
            AddVertex(m, dir * majorRadius + n * minorRadius, n,
                      {float(j) / float(segments), float(i) / float(sides)});
        }
    }
    const uint32_t columns = uint32_t(segments + 1);
    for (int i = 0; i < sides; ++i) {
        for (int j = 0; j < segments; ++j) {
            uint32_t a = uint32_t(i) * columns + uint32_t(j), b = a + 1;
            uint32_t c = a + columns, d = c + 1;
            // Rows climb with theta here, whereas the lathe's rows go down, so the corner order
            // differs to keep the outside counter-clockwise.
            AddTriangle(m, a, d, b);
            AddTriangle(m, a, c, d);
        }
    }
    return m;
}

void Append(MeshData& target, const MeshData& part, const glm::mat4& transform,
            const glm::vec4& tint) {
    // The inverse transpose keeps normals perpendicular to their surface under uneven scaling,
    // where the plain matrix would tilt them. The transform must therefore be invertible.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    uint32_t base = static_cast<uint32_t>(target.positions.size());
    // part is read while target grows, so the two must be different meshes.
    for (size_t i = 0; i < part.positions.size(); ++i) {
        target.positions.push_back(glm::vec3(transform * glm::vec4(part.positions[i], 1.0f)));
        target.normals.push_back(glm::normalize(normalMatrix * part.normals[i]));
        target.uvs.push_back(part.uvs[i]);
        target.colors.push_back(part.colors[i] * tint);
    }
    for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        // A mirroring transform turns the triangles inside out; swap two corners back.
        uint32_t a = part.indices[i], b = part.indices[i + 1], c = part.indices[i + 2];
        if (mirrored) std::swap(b, c);
        // Part indices count from 0, so with 24 vertices already in target, index 3 becomes 27.
        AddTriangle(target, base + a, base + b, base + c);
    }
}

}  // namespace mesh
}  // namespace hs
