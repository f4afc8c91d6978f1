// The headless game frame (physics, game logic, no drawing) with the character running, on the
// shipped content and on maps with 10x and 100x more static objects; and the cost of LoadMap.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/colliders.h"
#include "engine/render/render_components.h"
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
    // Static clutter far from the path: boxes with a collider and a renderer each.
    void AddStatics(int count) {
        Object* parent = engine.CreateObject("Clutter");
        for (int i = 0; i < count; ++i) {
            Object* o = engine.CreateUnbuiltObject("Box", parent);
            o->SetPosition({float(i % 100) * 3.0f + 40.0f, 0.5f, float(i / 100) * 3.0f + 40.0f});
            o->AddComponent<BoxCollider>();
            o->AddComponent<MeshRenderer>();
            engine.FinishConstruction(o);
        }
    }
};

int ContentStaticCount(Engine& engine) {
    int n = 0;
    for (auto* c : engine.FindAll<Collider>()) n += c->IsDynamic() ? 0 : 1;
    return n;
}

void BM_GameFrame(benchmark::State& state) {
    static RunningGame* game = nullptr;
    delete game;
    game = new RunningGame();
    int base = ContentStaticCount(game->engine);
    if (state.range(0) > 1) game->AddStatics(base * int(state.range(0) - 1));
    for (auto _ : state) game->engine.Frame(1.0f / 60.0f);
    state.counters["statics"] = double(ContentStaticCount(game->engine));
}
BENCHMARK(BM_GameFrame)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_LoadMap(benchmark::State& state) {
    RunningGame game;
    auto* gm = game::GameManager::instance.Get();
    for (auto _ : state) {
        gm->LoadMap(gm->indexMapNow, 0);
        state.PauseTiming();
        game.engine.Frame(1.0f / 60.0f);  // the old copy is destroyed at the end of the frame
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
