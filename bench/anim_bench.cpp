// Per-frame cost of the tween service and of animators, at the scale of a busy screen.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "engine/anim/anim_setup.h"
#include "engine/anim/animator.h"
#include "engine/anim/tween_service.h"
#include "engine/content/assets.h"
#include "engine/content/content_setup.h"
#include "engine/core/engine.h"

namespace {

// Endless yoyo scale tweens on n objects, advanced one 60 Hz frame per iteration.
void BM_TweenFrame(benchmark::State& state) {
    hs::Engine engine;
    hs::InstallAnim(engine);
    auto& tweens = *engine.GetService<hs::TweenService>();
    for (int i = 0; i < state.range(0); ++i)
        tweens.Scale(engine.CreateObject("Icon"), 1.4f, 1.0f).SetLoops(-1, hs::LoopType::Yoyo);
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TweenFrame)->Arg(100)->Arg(1000);

// Sample doors sliding open, n animators writing two tracks each per frame.
void BM_AnimatorFrame(benchmark::State& state) {
    hs::Engine engine;
    hs::InstallContent(engine, std::filesystem::path(HOPSCAPE_SOURCE_DIR) / "content");
    hs::InstallAnim(engine);
    auto door = engine.GetService<hs::Assets>()->Get<hs::AnimatorController>("sample_door");
    std::vector<hs::Animator*> doors;
    for (int i = 0; i < state.range(0); ++i) {
        hs::Object* o = engine.CreateObject("Door");
        engine.CreateObject("Left", o);
        engine.CreateObject("Right", o);
        auto* a = o->AddComponent<hs::Animator>();
        a->controller = door;
        a->SetBool("OpenDoor", true);
        doors.push_back(a);
    }
    int frame = 0;
    for (auto _ : state) {
        engine.Frame(1.0f / 60.0f);
        if (++frame % 50 == 0)  // restart before the 1 s clip ends, so every frame writes
            for (auto* a : doors) a->Play("Open");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorFrame)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
