// The headless game frame (physics, game logic, no drawing) with the character alive and running
// its stages' routes, on the shipped content and with 10x and 100x more static objects; and the
// cost of LoadMap.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/autoplay.h"
#include "app/headless_app.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/colliders.h"
#include "engine/render/render_components.h"
#include "engine/store/memory_store.h"
#include "game/flow/game_manager.h"
#include "game/game_setup.h"

namespace {

using namespace hs;

// A running game: the game scene loaded, play on, the stick held forward.
struct RunningGame {
    Engine engine;
    Input* input = nullptr;
    RunningGame() {
        SetLogSink([](LogLevel, std::string_view) {});
        game::InstallGame(engine, {.synthesizeSounds = false});
        input = &engine.SetService(std::make_unique<Input>());
        (void)engine.LoadSceneNow("GameScene");
        engine.Simulate(0.5f);
        if (auto* gm = game::GameManager::instance.Get()) gm->isPlayGame = true;
        input->SetAxisOverride("Vertical", 1.0f);
        engine.Simulate(0.5f);
    }
};

int ContentStaticCount(Engine& engine) {
    int n = 0;
    for (auto* c : engine.FindAll<Collider>()) n += c->IsDynamic() ? 0 : 1;
    return n;
}

// Static clutter far from the path: boxes with a collider and a renderer each.
void AddClutter(Engine& engine, int count) {
    Object* parent = engine.CreateObject("Clutter");
    for (int i = 0; i < count; ++i) {
        Object* o = engine.CreateUnbuiltObject("Box", parent);
        o->SetPosition({float(i % 100) * 3.0f + 40.0f, 0.5f, float(i / 100) * 3.0f + 40.0f});
        o->AddComponent<BoxCollider>();
        o->AddComponent<MeshRenderer>();
        engine.FinishConstruction(o);
    }
}

// The autoplay plays the content round after round with real input; only frames in which a
// route is being followed (the character alive and running, jumping, climbing) are timed, so
// panels, wipes and the lose card stay out of the figure.
void BM_GameFrame(benchmark::State& state) {
    SetLogSink([](LogLevel, std::string_view) {});
    app::HeadlessGame game({.contentDir = std::string(HOPSCAPE_SOURCE_DIR) + "/content",
                            .store = std::make_unique<MemoryStore>()});
    if (!game.Start()) {
        state.SkipWithError("the game does not start");
        return;
    }
    Engine& engine = game.GetEngine();
    app::AutoplayDriver autoplay(engine, game.Driver(), -1, 1 << 20);
    auto frame = [&] {
        game.Driver().GetInput().BeginFrame();
        autoplay.BeforeFrame();
        bool timed = autoplay.Following();
        auto start = std::chrono::steady_clock::now();
        game.Driver().Frame(app::HeadlessGame::kFrameSeconds);
        auto took = std::chrono::steady_clock::now() - start;
        (void)autoplay.TakeOutcomes();
        return timed ? std::chrono::duration<double>(took).count() : -1.0;
    };
    while (!autoplay.Following() && !autoplay.Finished()) frame();
    int base = ContentStaticCount(engine);
    if (state.range(0) > 1) AddClutter(engine, base * int(state.range(0) - 1));
    int64_t frames = 0;
    for (auto _ : state) {
        double seconds = -1.0;
        while (seconds < 0.0 && !autoplay.Finished()) seconds = frame();
        if (autoplay.Finished()) {
            state.SkipWithError("the autoplay stopped (a failed stage)");
            break;
        }
        state.SetIterationTime(seconds);
        ++frames;
    }
    state.counters["statics"] = double(ContentStaticCount(engine));
    state.counters["gameSeconds"] = engine.Time();
}
BENCHMARK(BM_GameFrame)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Arg 0: map 0; arg 1: the content's last map (the longest courses).
void BM_LoadMap(benchmark::State& state) {
    RunningGame game;
    auto* gm = game::GameManager::instance.Get();
    const int map = state.range(0) == 0 ? 0 : int(gm->dataGame->dataMaps.size()) - 1;
    for (auto _ : state) {
        gm->LoadMap(map, 0);
        state.PauseTiming();
        game.engine.Frame(1.0f / 60.0f);  // the old copy is destroyed at the end of the frame
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
