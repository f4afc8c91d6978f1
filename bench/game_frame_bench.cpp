// The headless game frame (physics, game logic, no drawing) with the character alive and running
// its stages' routes, on the shipped content and with 10x and 100x more static objects; and the
// cost of LoadMap.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include "app/autoplay.h"
#include "app/headless_app.h"
#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/colliders.h"
#include "engine/render/render_components.h"
#include "engine/store/memory_store.h"
#include "game/flow/data_game.h"
#include "game/flow/game_manager.h"
#include "game/game_setup.h"
#include "game/level/map_manager.h"
#include "game/level/password_manager.h"

namespace {

using namespace hs;

int ContentStaticCount(Engine& engine) {
    int n = 0;
    for (auto* c : engine.FindAll<Collider>()) n += c->IsDynamic() ? 0 : 1;
    return n;
}

// Static clutter far from the path: boxes with a collider and a renderer each.
Object* AddClutter(Engine& engine, int count) {
    Object* parent = engine.CreateObject("Clutter");
    for (int i = 0; i < count; ++i) {
        Object* o = engine.CreateUnbuiltObject("Box", parent);
        o->SetPosition({float(i % 100) * 3.0f + 40.0f, 0.5f, float(i / 100) * 3.0f + 40.0f});
        o->AddComponent<BoxCollider>();
        o->AddComponent<MeshRenderer>();
        engine.FinishConstruction(o);
    }
    return parent;
}

// The autoplay plays the content round after round with real input; only frames in which a
// route is being followed (the character alive and running, jumping, climbing) are timed, so
// panels, wipes and the lose card stay out of the figure. `setup` runs once play has begun.
struct FollowedGame {
    app::HeadlessGame game{{.contentDir = std::string(HOPSCAPE_SOURCE_DIR) + "/content",
                            .store = std::make_unique<MemoryStore>()}};
    std::unique_ptr<app::AutoplayDriver> autoplay;

    // `beforePlay` runs on the home screen; the current map is loaded again after it.
    bool Begin(const std::function<void(Engine&)>& beforePlay = {}) {
        SetLogSink([](LogLevel, std::string_view) {});
        if (!game.Start()) return false;
        if (beforePlay) {
            for (int i = 0;
                 i < 600 && !(game::GameManager::instance && game::GameManager::instance->dataGame);
                 ++i)
                game.Driver().Frame(app::HeadlessGame::kFrameSeconds);
            if (!game::GameManager::instance) return false;
            beforePlay(game.GetEngine());
            game.Driver().Frame(app::HeadlessGame::kFrameSeconds);
            if (auto* gm = game::GameManager::instance.Get())
                gm->LoadMap(gm->indexMapNow, gm->indexCheckPointNow);
            game.Driver().Frame(app::HeadlessGame::kFrameSeconds);
        }
        autoplay =
            std::make_unique<app::AutoplayDriver>(game.GetEngine(), game.Driver(), -1, 1 << 20);
        while (!autoplay->Following() && !autoplay->Finished()) Frame();
        return autoplay->Following();
    }
    // One frame; its engine time in seconds when a route was being followed, else -1.
    double Frame() {
        game.Driver().GetInput().BeginFrame();
        autoplay->BeforeFrame();
        bool timed = autoplay->Following();
        auto start = std::chrono::steady_clock::now();
        game.Driver().Frame(app::HeadlessGame::kFrameSeconds);
        auto took = std::chrono::steady_clock::now() - start;
        for (auto& o : autoplay->TakeOutcomes())
            if (!o.won) fprintf(stderr, "%s\n", o.Line().c_str());
        return timed ? std::chrono::duration<double>(took).count() : -1.0;
    }
    // The next followed frame's time, or -1 once the autoplay has stopped.
    double NextFollowedFrame() {
        double seconds = -1.0;
        while (seconds < 0.0 && !autoplay->Finished()) seconds = Frame();
        return seconds;
    }
};

void TimeFollowedFrames(benchmark::State& state, FollowedGame& g) {
    for (auto _ : state) {
        double seconds = g.NextFollowedFrame();
        if (seconds < 0.0) {
            state.SkipWithError("the autoplay stopped (a failed stage)");
            break;
        }
        state.SetIterationTime(seconds);
    }
    Engine& engine = g.game.GetEngine();
    state.counters["statics"] = double(ContentStaticCount(engine));
    state.counters["gameSeconds"] = engine.Time();
}

void BM_GameFrame(benchmark::State& state) {
    FollowedGame g;
    if (!g.Begin()) return state.SkipWithError("the game does not start");
    Engine& engine = g.game.GetEngine();
    int base = ContentStaticCount(engine);
    if (state.range(0) > 1) AddClutter(engine, base * int(state.range(0) - 1));
    TimeFollowedFrames(state, g);
}
BENCHMARK(BM_GameFrame)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same with extra copies of the largest map loaded far off to the side (maps a player has
// left, or a bigger world): what the copies' animators and triggers cost while nobody is near.
void BM_GameFrameMapCopies(benchmark::State& state) {
    FollowedGame g;
    auto addCopies = [&state](Engine& engine) {
        auto* gm = game::GameManager::instance.Get();
        const game::DataMap* largest = nullptr;
        size_t most = 0;
        for (const game::DataMap& m : gm->dataGame->dataMaps)  // the map with the most stages
            if (m.MapGame && m.missionLevels.size() >= most)
                most = m.missionLevels.size(), largest = &m;
        Object* parent = engine.CreateObject("MapCopies");
        for (int i = 1; largest && i < state.range(0); ++i)
            Instantiate(engine, *largest->MapGame, parent, {600.0f * float(i), 0.0f, 0.0f},
                        glm::quat(1, 0, 0, 0));
    };
    if (!g.Begin(addCopies)) return state.SkipWithError("the game does not start");
    state.counters["maps"] = double(state.range(0));
    TimeFollowedFrames(state, g);
}
BENCHMARK(BM_GameFrameMapCopies)->Arg(1)->Arg(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The first two seconds after 100x statics arrive (as a big map's colliders do at LoadMap), as
// one figure per iteration: the broadphase has to take them in while the character runs.
void BM_FramesAfterStaticsArrive(benchmark::State& state) {
    FollowedGame g;
    if (!g.Begin()) return state.SkipWithError("the game does not start");
    Engine& engine = g.game.GetEngine();
    int count = ContentStaticCount(engine) * 99;
    bool settled = state.range(0) == 1;
    Object* clutter = AddClutter(engine, count);
    for (int i = 0; settled && i < 600; ++i) g.NextFollowedFrame();
    for (auto _ : state) {
        if (!settled) {
            state.PauseTiming();
            engine.Destroy(clutter);
            g.NextFollowedFrame();  // the old clutter goes at the end of that frame
            clutter = AddClutter(engine, count);
            state.ResumeTiming();
        }
        double sum = 0.0;
        for (int i = 0; i < 120; ++i) {
            double seconds = g.NextFollowedFrame();
            if (seconds < 0.0) return state.SkipWithError("the autoplay stopped");
            sum += seconds;
        }
        state.SetIterationTime(sum / 120.0);
    }
}
// 0: the two seconds right after the statics arrive; 1: the same frames once settled.
BENCHMARK(BM_FramesAfterStaticsArrive)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMicrosecond);

// Arg 0: map 0; arg 1: the content's last map (the longest courses).
void BM_LoadMap(benchmark::State& state) {
    FollowedGame g;
    if (!g.Begin()) return state.SkipWithError("the game does not start");
    auto* gm = game::GameManager::instance.Get();
    const int map = state.range(0) == 0 ? 0 : int(gm->dataGame->dataMaps.size()) - 1;
    for (auto _ : state) {
        gm->LoadMap(map, 0);
        state.PauseTiming();
        g.game.GetEngine().Frame(1.0f / 60.0f);  // the old copy goes at the end of the frame
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
