/*
 * Checks generated meshes by their geometry instead of stored vertex lists. A parameterised test
 * runs every primitive through the same checks of validity, unit normals, bounds and winding.
 * Separate tests then cover triangle counts, appending with a transform and tint, transformed
 * bounds, rejection of broken data and splitting a mesh at x = 0. Several of them rely on the
 * default box being a unit cube centred on the origin, with 12 triangles and 24 vertices.
 */
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/render/mesh_builder.h"

namespace hs {
namespace {

// One primitive with its expected bounds. The mesh is built by a function, so the work happens
// inside the running test and not while the cases are registered. The name also becomes part of
// the test's name, so it must be unique and hold only letters and digits.
struct MeshCase {
    std::string name;
    std::function<MeshData()> build;
    glm::vec3 min, max;
    bool closed;  // every triangle faces away from the centre
};

class MeshBuilderTest : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshBuilderTest, ValidUnitNormalsBoundsAndOutwardWinding) {
    const MeshCase& c = GetParam();
    MeshData m = c.build();
    // Fatal, because the loops below use the indices without checking them.
    ASSERT_TRUE(m.IsValid());
    ASSERT_GT(m.TriangleCount(), 0u);
    for (const glm::vec3& n : m.normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
    Aabb b = m.Bounds();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.min[k], c.min[k], 1e-3f) << c.name << " axis " << k;
        EXPECT_NEAR(b.max[k], c.max[k], 1e-3f) << c.name << " axis " << k;
    }
    // The face normal from the winding must agree with the stored normals, else back-face
    // culling would hide the outside; for convex shapes it also points away from the centre.
    int degenerate = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        glm::vec3 a = m.positions[m.indices[i]], p = m.positions[m.indices[i + 1]],
                  q = m.positions[m.indices[i + 2]];
        // The cross product points to the side from which the corners run counter-clockwise, and
        // its length is twice the triangle's area.
        glm::vec3 face = glm::cross(p - a, q - a);
        // A triangle without area has no direction to compare, so it is counted here and failed
        // once after the loop.
        if (glm::length(face) < 1e-9f) {
            ++degenerate;
            continue;
        }
        // The sum is not divided by three, since only the sign of the dot product matters.
        glm::vec3 avgNormal =
            m.normals[m.indices[i]] + m.normals[m.indices[i + 1]] + m.normals[m.indices[i + 2]];
        EXPECT_GT(glm::dot(face, avgNormal), 0.0f) << c.name << " triangle " << i / 3;
        if (c.closed) {
            // The vector runs from the centre of the bounds to the triangle's centroid. The torus
            // is exempt, as the faces around its hole point towards the centre. The small negative
            // limit allows for rounding.
            EXPECT_GE(glm::dot(face, (a + p + q) / 3.0f - b.Center()), -1e-6f) << c.name;
        }
    }
    EXPECT_EQ(degenerate, 0) << c.name;
}

// Bounds follow from the arguments, as every shape is centred on the origin. The capsule's height
// of 2 includes its caps, giving y from -1 to 1, and the torus reaches 1 + 0.25 = 1.25 outwards
// but only 0.25 up.
INSTANTIATE_TEST_SUITE_P(
    Primitives, MeshBuilderTest,
    ::testing::Values(
        MeshCase{"box",
                 [] {
                     return mesh::Box({2, 1, 4});
                 },
                 {-1, -0.5f, -2},
                 {1, 0.5f, 2},
                 true},
        MeshCase{"sphere",
                 [] { return mesh::Sphere(0.5f, 16, 8); },
                 {-0.5f, -0.5f, -0.5f},
                 {0.5f, 0.5f, 0.5f},
                 true},
        MeshCase{"capsule",
                 [] { return mesh::Capsule(0.5f, 2.0f, 16, 4); },
                 {-0.5f, -1, -0.5f},
                 {0.5f, 1, 0.5f},
                 true},
        MeshCase{"cylinder",
                 [] { return mesh::Cylinder(0.5f, 2.0f, 16); },
                 {-0.5f, -1, -0.5f},
                 {0.5f, 1, 0.5f},
                 true},
        MeshCase{"cone",
                 [] { return mesh::Cone(0.5f, 1.0f, 16); },
                 {-0.5f, -0.5f, -0.5f},
                 {0.5f, 0.5f, 0.5f},
                 true},
        MeshCase{"plane", [] { return mesh::Plane(4, 2, 3); }, {-2, 0, -1}, {2, 0, 1}, false},
        MeshCase{"ramp",
                 [] {
                     return mesh::Ramp({1, 2, 3});
                 },
                 {-0.5f, -1, -1.5f},
                 {0.5f, 1, 1.5f},
                 true},
        MeshCase{"torus",
                 [] { return mesh::Torus(1.0f, 0.25f, 24, 8); },
                 {-1.25f, -0.25f, -1.25f},
                 {1.25f, 0.25f, 1.25f},
                 false}),
    [](const ::testing::TestParamInfo<MeshCase>& param) { return param.param.name; });

TEST(MeshBuilder, CountsFollowTheTessellation) {
    // Six faces of two triangles each.
    EXPECT_EQ(mesh::Box().TriangleCount(), 12u);
    EXPECT_EQ(mesh::Box().VertexCount(), 24u);  // flat faces need their own corners
    // Four cells along each side make 16 cells, and 32 triangles.
    EXPECT_EQ(mesh::Plane(1, 1, 4).TriangleCount(), 32u);
    EXPECT_EQ(mesh::Ramp().TriangleCount(), 8u);
    // Poles get one triangle per segment instead of a degenerate pair.
    EXPECT_EQ(mesh::Sphere(1, 10, 6).TriangleCount(), size_t(10 * 2 * (6 - 1)));
    // No poles here, so each of the 72 cells keeps both triangles: 144.
    EXPECT_EQ(mesh::Torus(1, 0.2f, 12, 6).TriangleCount(), size_t(12 * 6 * 2));
}

TEST(MeshBuilder, AppendTransformsTintsAndKeepsMirroredPartsOutward) {
    MeshData composed;
    mesh::Append(composed, mesh::Box(), glm::translate(glm::mat4(1.0f), {0, 2, 0}), {1, 0, 0, 1});
    // The scale applies to the box first, then the shift. The negative x mirrors the box, which
    // turns its winding inside out unless the index order is reversed too.
    glm::mat4 mirror = glm::scale(glm::translate(glm::mat4(1.0f), {3, 0, 0}), {-1, 2, 1});
    mesh::Append(composed, mesh::Box(), mirror, {0, 0, 1, 0.5f});
    ASSERT_TRUE(composed.IsValid());
    EXPECT_EQ(composed.TriangleCount(), 24u);
    Aabb b = composed.Bounds();
    // The first box, raised by 2, tops out at 2 + 0.5.
    EXPECT_NEAR(b.max.y, 2.5f, 1e-5f);
    // The second box, stretched to twice its height, reaches down to -1.
    EXPECT_NEAR(b.min.y, -1.0f, 1e-5f);
    // Mirroring leaves the width at 1, so the box spans x from 2.5 to 3.5.
    EXPECT_NEAR(b.max.x, 3.5f, 1e-5f);
    EXPECT_EQ(composed.colors.front(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(composed.colors.back(), glm::vec4(0, 0, 1, 0.5f));
    // The first box fills indices 0 to 35 (12 triangles of 3), so this visits the mirrored one
    // only.
    for (size_t i = 36; i < composed.indices.size(); i += 3) {
        glm::vec3 a = composed.positions[composed.indices[i]];
        glm::vec3 face = glm::cross(composed.positions[composed.indices[i + 1]] - a,
                                    composed.positions[composed.indices[i + 2]] - a);
        EXPECT_GT(glm::dot(face, composed.normals[composed.indices[i]]), 0.0f);
        // Stretching y changes the length of transformed normals, so they have to be normalised
        // again.
        EXPECT_NEAR(glm::length(composed.normals[composed.indices[i]]), 1.0f, 1e-5f);
    }
}

TEST(MeshBuilder, TransformedBoundsHoldTheRotatedBox) {
    Aabb unit{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), {10, 0, 0}), glm::radians(45.0f),
                              glm::vec3(0, 1, 0));
    Aabb w = unit.Transformed(m);
    // The corner at (0.5, 0.5) in x and z swings onto the x axis at distance sqrt(0.5), about
    // 0.707, so the new box is wider than the old one.
    EXPECT_NEAR(w.max.x, 10.0f + std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(w.max.y, 0.5f, 1e-5f);
    // An empty box must stay empty and not gain a place from the translation.
    EXPECT_TRUE(Aabb{}.Transformed(m).Empty());
}

TEST(MeshBuilder, IsValidRejectsBrokenData) {
    MeshData m = mesh::Box();
    // Three indices are added so that the count stays a multiple of three and only the range of
    // 9999 is at fault.
    m.indices.push_back(9999);
    m.indices.push_back(0);
    m.indices.push_back(1);
    EXPECT_FALSE(m.IsValid());
    MeshData n = mesh::Box();
    // Leaves 23 colours for 24 positions.
    n.colors.pop_back();
    EXPECT_FALSE(n.IsValid());
}

TEST(MeshBuilder, ASideKeepsWholeTrianglesOfItsHalfOnly) {
    // A pair of legs: a box either side of x = 0.
    MeshData legs;
    // This box spans x from -1.1 to -0.1 and the next from 0.2 to 1.2, so no triangle touches the
    // dividing plane.
    mesh::Append(legs, mesh::Box(), glm::translate(glm::mat4(1.0f), {-0.6f, 0, 0}));
    mesh::Append(legs, mesh::Box(), glm::translate(glm::mat4(1.0f), {0.7f, 0, 0}));
    MeshData left = mesh::SideOf(legs, -1), right = mesh::SideOf(legs, 1);
    EXPECT_EQ(left.indices.size(), mesh::Box().indices.size());
    EXPECT_EQ(right.indices.size(), mesh::Box().indices.size());
    EXPECT_TRUE(left.IsValid());
    EXPECT_LE(left.Bounds().max.x, 0.0f);
    EXPECT_GE(right.Bounds().min.x, 0.2f - 1e-5f);
    // Side 0 means no split: the indices come back unchanged.
    EXPECT_EQ(mesh::SideOf(legs, 0).indices, legs.indices);
    // Something right on the middle (a belt) goes with one side only, never lost.
    MeshData belted = legs;
    // This box straddles x = 0. The two halves must add up to all 36 triangles: a lost one would
    // make the sum smaller, one given to both sides larger.
    mesh::Append(belted, mesh::Box());
    EXPECT_EQ(mesh::SideOf(belted, -1).TriangleCount() + mesh::SideOf(belted, 1).TriangleCount(),
              belted.TriangleCount());
    // Per-vertex colours must be carried along with the positions, or IsValid would reject the
    // half.
    EXPECT_EQ(left.colors.size(), left.positions.size());
}

}  // namespace
}  // namespace hs
