#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/culling.h"
#include "engine/render/renderer.h"

namespace hs {
namespace {

// Camera at the origin looking down -Z, 90 degree field of view, far plane at 100.
CullParams Camera() {
    glm::mat4 view = glm::lookAt(glm::vec3(0), {0, 0, -1}, {0, 1, 0});
    glm::mat4 proj = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f);
    return {Frustum::FromMatrix(proj * view), glm::vec3(0), 100.0f, {}};
}

Aabb BoxAt(glm::vec3 c, float half = 0.5f) {
    return {c - half, c + half};
}

TEST(Culling, FrustumKeepsInsideAndStraddlingBoxes) {
    struct Case {
        const char* what;
        Aabb box;
        bool visible;
    };
    const Case cases[] = {
        {"ahead", BoxAt({0, 0, -10}), true},
        {"behind", BoxAt({0, 0, 10}), false},
        {"far left", BoxAt({-30, 0, -10}), false},
        {"straddles the left plane", BoxAt({-10.4f, 0, -10}, 1.0f), true},
        {"beyond the far plane", BoxAt({0, 0, -120}), false},
        {"around the eye", BoxAt({0, 0, 0}, 2.0f), true},
        {"empty bounds", Aabb{}, false},
    };
    CullParams cam = Camera();
    for (const Case& c : cases) EXPECT_EQ(cam.frustum.Intersects(c.box), c.visible) << c.what;
}

TEST(Culling, LayerDistanceLimitsOnlyItsLayer) {
    CullParams cam = Camera();
    cam.layerDistances[0] = 80.0f;  // as the player controller sets it
    struct Case {
        int layer;
        float z;
        bool visible;
    };
    const Case cases[] = {
        {0, -79.0f, true},  {0, -81.0f, false},                      // layer 0 stops at 80
        {1, -81.0f, true},  {1, -99.0f, true},                       // 0 means the far plane
        {31, -81.0f, true}, {-1, -81.0f, true}, {40, -81.0f, true},  // out of range: far plane
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsItemVisible(cam, BoxAt({0, 0, c.z}, 0.1f), c.layer), c.visible)
            << "layer " << c.layer << " at " << c.z;
}

TEST(Culling, SortedPassOrdersByQueueThenFarthestFirst) {
    EXPECT_TRUE(SortedPassBefore(3000, 5.0f, 3000, 2.0f));
    EXPECT_FALSE(SortedPassBefore(3000, 2.0f, 3000, 5.0f));
    EXPECT_TRUE(
        SortedPassBefore(3000, 1.0f, 3002, 50.0f));  // a masked 3002 item always comes after
}

TEST(Culling, ScreenPointToRayGoesThroughTheCentreAndCorners) {
    glm::mat4 view = glm::lookAt(glm::vec3(0, 2, 5), {0, 2, 0}, {0, 1, 0});
    glm::mat4 proj = glm::perspective(glm::radians(90.0f), 2.0f, 0.1f, 100.0f);
    Ray centre = ScreenPointToRay({400, 200}, {800, 400}, view, proj);
    EXPECT_NEAR(centre.direction.z, -1.0f, 1e-4f);
    EXPECT_NEAR(centre.origin.y, 2.0f, 1e-4f);
    Ray topLeft = ScreenPointToRay({0, 0}, {800, 400}, view, proj);
    // 90 degrees vertical: the top edge is 45 degrees up; aspect 2 makes the left edge 2x wide.
    EXPECT_NEAR(topLeft.direction.y / -topLeft.direction.z, 1.0f, 1e-3f);
    EXPECT_NEAR(topLeft.direction.x / -topLeft.direction.z, -2.0f, 1e-3f);
}

TEST(Culling, PlanDrawsBatchesOpaqueNearFirstAndSortsTransparent) {
    SceneView view;
    view.view = glm::lookAt(glm::vec3(0), {0, 0, -1}, {0, 1, 0});
    view.projection = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f);
    view.farClip = 100.0f;
    view.layerCullDistances[0] = 80.0f;
    auto item = [](uint32_t mesh, int queue, bool blend, bool trim = false) {
        DrawItem d;
        d.mesh = {mesh, 1};
        d.material.renderQueue = queue;
        d.material.blend = blend;
        d.material.trim = trim;
        return d;
    };
    view.items = {
        item(2, 2000, false),       item(1, 2000, false),
        item(1, 3000, true),        item(1, 2000, true) /* blended below 2500 is sorted as 3000 */,
        item(1, 3002, false),       item(2, 1000, false),
        item(1, 2000, false),       item(1, 2000, false),
        item(1, 2000, false, true), item(3, 2000, false)};
    std::vector<Aabb> bounds = {BoxAt({0, 0, -5}),
                                BoxAt({0, 0, -6}),
                                BoxAt({0, 0, -20}),
                                BoxAt({0, 0, -10}),
                                BoxAt({0, 0, -90}),
                                BoxAt({0, 0, -3}),
                                BoxAt({0, 0, 10}),
                                BoxAt({0, 0, -2}),
                                BoxAt({0, 0, -4}),
                                // a floor whose centre is far but whose near edge is close
                                {{-1, -2, -41}, {1, -1, -1}}};
    view.items[4].layer = 1;  // layer 1 has no distance limit, so -90 is drawn
    DrawPlan plan = PlanDraws(view, bounds);
    EXPECT_EQ(plan.culled, 1);  // the item behind the camera
    // Queue 1000 first; then whole batches (mesh 1 lit, mesh 1 trimmed, mesh 2, mesh 3) by their
    // nearest item, each near to far: the floor's batch comes first by its near edge.
    EXPECT_EQ(plan.opaque, (std::vector<uint32_t>{5, 9, 7, 1, 8, 0}));
    EXPECT_EQ(plan.sorted, (std::vector<uint32_t>{2, 3, 4}));  // far, near, then queue 3002
}

TEST(Culling, ThingsBetweenTheEyeAndTheWatchedPointAreSeeThrough) {
    // The eye 5 behind and 1 above the watched point at (0, 1.2, 0).
    const glm::vec3 eye{0, 2.2f, -5}, watched{0, 1.2f, 0};
    struct Case {
        const char* name;
        glm::vec3 min, max;
        bool hides;
    } cases[] = {
        {"sign in between", {-0.8f, 1.2f, -2.1f}, {0.8f, 2.0f, -1.9f}, true},
        {"box round the eye", {-1, 1.5f, -6}, {1, 3, -4}, true},
        {"beside the line", {2, 0, -3}, {3, 3, -2}, false},
        {"behind the eye", {-1, 1, -9}, {1, 3, -7}, false},
        {"beyond the watched point", {-1, 0, 1}, {1, 3, 2}, false},
        {"right at the watched point", {-0.3f, 1.0f, -0.3f}, {0.3f, 1.4f, -0.1f}, false},
        {"tunnel round the character", {-2, 0, -3}, {2, 3, 3}, false},
        {"backdrop round everything", {-100, -10, -100}, {100, 50, 100}, false},
        {"floor under the line", {-20, -1, -20}, {20, 0, 20}, false},
    };
    for (const Case& c : cases) {
        Aabb box;
        box.Add(c.min);
        box.Add(c.max);
        EXPECT_EQ(HidesWatchedPoint(box, eye, watched), c.hides) << c.name;
    }
}

}  // namespace
}  // namespace hs
