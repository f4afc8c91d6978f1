// Cost of a character run step and of a ray cast as the number of static colliders grows.
// Boxes are scattered at a fixed density (one per 16 square units) over an area that grows
// with the count, so the neighbourhood of the controller looks alike in every world and only
// the world size changes. The 10,000-collider figures should stay within 2x of the 100 ones.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/physics/physics_world.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kRunSpeed = 10.0f;

struct Scene {
    std::unique_ptr<hs::PhysicsWorld> world = std::make_unique<hs::PhysicsWorld>();
    hs::CharacterId character;
    glm::vec3 spawn{0.0f};
    std::vector<glm::vec3> rayDirections;
};

// The same cell always gets the same box, so the controller's neighbourhood near the origin is
// identical in every world and only the world's size changes.
uint32_t Hash(int x, int z, uint32_t salt) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(z) * 19349663u ^
                 salt * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

float Unit(int x, int z, uint32_t salt) {
    return static_cast<float>(Hash(x, z, salt) % 10000) / 10000.0f;
}

Scene BuildScene(int count) {
    constexpr float kCell = 4.0f;  // one box per 16 square units
    Scene scene;
    hs::PhysicsWorld& world = *scene.world;
    int side = static_cast<int>(std::lround(std::sqrt(static_cast<float>(count))));
    float half = side * kCell * 0.5f;
    world.CreateBody(
        {.shape = hs::BoxShape{{half + 5, 0.5f, half + 5}}, .position = {0, -0.5f, 0}});
    for (int cx = -side / 2; cx < side - side / 2; ++cx) {
        for (int cz = -side / 2; cz < side - side / 2; ++cz) {
            glm::vec3 extents(0.3f + 0.9f * Unit(cx, cz, 1), 0.3f + 0.9f * Unit(cx, cz, 2),
                              0.3f + 0.9f * Unit(cx, cz, 3));
            glm::vec3 position((cx + Unit(cx, cz, 4)) * kCell, extents.y,
                               (cz + Unit(cx, cz, 5)) * kCell);
            // Keep a small clearing for the controller to start in.
            if (glm::length(glm::vec2(position.x, position.z)) < 1.5f + extents.x + extents.z)
                position.x += 3.0f;
            float yaw = 6.2831853f * Unit(cx, cz, 6);
            world.CreateBody({.shape = hs::BoxShape{extents},
                              .position = position,
                              .rotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0))});
        }
    }
    scene.character = world.CreateCharacter({.position = scene.spawn});
    // Settle on the floor and let the broadphase file the static boxes away.
    for (int i = 0; i < 30; ++i) {
        world.Move(scene.character, {0, -0.1f, 0});
        world.Step(0.02f);
    }
    for (int i = 0; i < 256; ++i) {
        float angle = 6.2831853f * Unit(i, 0, 7);
        scene.rayDirections.push_back({std::cos(angle), -0.05f, std::sin(angle)});
    }
    return scene;
}

// One game frame of running: the planar move and the gravity move, steering in a circle so
// the capsule keeps bumping into and sliding along nearby boxes.
void BM_ControllerRunFrame(benchmark::State& state) {
    Scene scene = BuildScene(static_cast<int>(state.range(0)));
    hs::PhysicsWorld& world = *scene.world;
    float angle = 0, velocityY = 0;
    for (auto _ : state) {
        angle += 0.05f;
        glm::vec3 planar(std::cos(angle), 0, std::sin(angle));
        if (world.IsGrounded(scene.character) && velocityY < 0) velocityY = 0;
        benchmark::DoNotOptimize(world.Move(scene.character, planar * kRunSpeed * kDt));
        velocityY += -9.81f * 2 * kDt;
        benchmark::DoNotOptimize(world.Move(scene.character, {0, velocityY * kDt, 0}));
        glm::vec3 position = world.GetPosition(scene.character);
        if (glm::length(position - scene.spawn) > 6.0f || position.y > 3.0f) {
            world.SetPosition(scene.character, scene.spawn);
            velocityY = 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);  // items = Move calls
}

void BM_Raycast(benchmark::State& state) {
    Scene scene = BuildScene(static_cast<int>(state.range(0)));
    hs::PhysicsWorld& world = *scene.world;
    world.SetEnabled(scene.character, false);  // cast from the clearing, not from inside it
    glm::vec3 origin = scene.spawn + glm::vec3(0, 1, 0);
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        auto hit = world.Raycast(origin, scene.rayDirections[i++ & 255], 20.0f);
        hits += hit.has_value();
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_Step(benchmark::State& state) {
    Scene scene = BuildScene(static_cast<int>(state.range(0)));
    hs::PhysicsWorld& world = *scene.world;
    for (auto _ : state) world.Step(0.02f);
}

BENCHMARK(BM_ControllerRunFrame)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Raycast)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_Step)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
