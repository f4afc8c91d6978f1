// The frame order of Engine::Frame, step by step: a recorder logs every component hook and
// every system phase, and each frame's log must match the expected one exactly. Swapping two
// steps of the frame (LateUpdate and Animate, the destroys and the scene change), or dropping
// the Start pass after the fixed steps, changes these logs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/engine.h"

namespace hs {
namespace {

using Log = std::vector<std::string>;

class Hooks : public Component {
    HS_COMPONENT(Hooks)
public:
    Log* log = nullptr;
    std::function<void(Hooks&)> onFixedUpdate;  // each runs once, then is cleared
    std::function<void(Hooks&)> onUpdate;

    void Awake() override { Add("Awake"); }
    void OnEnable() override { Add("OnEnable"); }
    void Start() override {
        Add("Start");
        StartRoutine(EveryFrame());
    }
    void FixedUpdate() override {
        Add("FixedUpdate");
        if (onFixedUpdate) std::exchange(onFixedUpdate, nullptr)(*this);
    }
    void Update() override {
        Add("Update");
        if (onUpdate) std::exchange(onUpdate, nullptr)(*this);
    }
    void LateUpdate() override { Add("LateUpdate"); }
    void OnDisable() override { Add("OnDisable"); }
    void OnDestroy() override { Add("OnDestroy"); }
    void Add(const std::string& what) { log->push_back(GetObject().name + "." + what); }

private:
    Routine EveryFrame() {
        for (;;) {
            co_await NextFrame{};
            Add("routine");
        }
    }
};

class PhaseRecorder final : public EngineSystem {
public:
    PhaseRecorder(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    void FixedStep(float) override { log_.push_back(name_ + ".FixedStep"); }
    void Animate(float) override { log_.push_back(name_ + ".Animate"); }
    void LateFrame(float) override { log_.push_back(name_ + ".LateFrame"); }
    void Render() override { log_.push_back(name_ + ".Render"); }
    void SceneUnloading(Scene&) override { log_.push_back(name_ + ".SceneUnloading"); }

private:
    Log& log_;
    std::string name_;
};

Hooks* AddHooks(Engine& engine, Log& log, const std::string& name, Scene* scene = nullptr) {
    Object* o = engine.CreateUnbuiltObject(name, nullptr, scene);
    auto hooks = std::make_unique<Hooks>();
    hooks->log = &log;
    auto* added = static_cast<Hooks*>(o->AddComponent(std::move(hooks)));
    engine.FinishConstruction(o);
    return added;
}

// Every scene holds one object, "Loaded", with the recorder.
class OneObjectLoader final : public SceneLoader {
public:
    OneObjectLoader(Engine& engine, Log& log) : engine_(engine), log_(log) {}
    Result<std::shared_ptr<const void>> Prepare(const std::string&) const override {
        return std::shared_ptr<const void>(std::make_shared<int>(0));
    }
    Status Build(const std::shared_ptr<const void>&, Scene& scene) override {
        AddHooks(engine_, log_, "Loaded", &scene);
        return Status::Ok();
    }

private:
    Engine& engine_;
    Log& log_;
};

TEST(FrameOrder, EveryHookAndPhaseRunsInTheDocumentedOrder) {
    Log log;
    // Declared before the engine, which still calls its systems as it shuts down.
    PhaseRecorder late(log, "Sys2"), early(log, "Sys1");
    Engine engine;
    // Added out of order: systems run by their order in every phase.
    engine.AddSystem(&late, 2);
    engine.AddSystem(&early, 1);
    engine.SetSceneLoader(std::make_unique<OneObjectLoader>(engine, log));

    Hooks* a = AddHooks(engine, log, "A");
    engine.DontDestroyOnLoad(&a->GetObject());  // A outlives the scene change below
    EXPECT_EQ(log, (Log{"A.Awake", "A.OnEnable"}));
    log.clear();

    // Frame 1: B is created inside a fixed step and starts before this frame's Update.
    a->onFixedUpdate = [&](Hooks&) { AddHooks(engine, log, "B"); };
    a->onUpdate = [](Hooks& self) { self.Invoke("later", 0.01f, [&self] { self.Add("invoke"); }); };
    // One fixed step of 0.02 s per frame.
    constexpr float kFrame = 0.02f;
    engine.Frame(kFrame);
    EXPECT_EQ(log, (Log{"A.Start", "A.FixedUpdate", "B.Awake", "B.OnEnable", "Sys1.FixedStep",
                        "Sys2.FixedStep", "B.Start", "A.Update", "B.Update", "Sys1.Animate",
                        "Sys2.Animate", "A.LateUpdate", "B.LateUpdate", "Sys1.LateFrame",
                        "Sys2.LateFrame", "Sys1.Render", "Sys2.Render"}));
    log.clear();

    // Frame 2: routines and due delayed calls run after Update, before the animation phase.
    Hooks* b = engine.FindAll<Hooks>()[1];
    ASSERT_EQ(b->GetObject().name, "B");
    engine.Frame(kFrame);
    EXPECT_EQ(log, (Log{"A.FixedUpdate", "B.FixedUpdate", "Sys1.FixedStep", "Sys2.FixedStep",
                        "A.Update", "B.Update", "A.routine", "B.routine", "A.invoke",
                        "Sys1.Animate", "Sys2.Animate", "A.LateUpdate", "B.LateUpdate",
                        "Sys1.LateFrame", "Sys2.LateFrame", "Sys1.Render", "Sys2.Render"}));
    log.clear();

    // Frame 3: B destroys itself and a scene change is asked for; the destroy is applied first,
    // then the old scene unloads and the new one is built.
    b->onUpdate = [&](Hooks& self) {
        engine.Destroy(&self.GetObject());
        engine.LoadSceneAsync("next");
    };
    engine.Frame(kFrame);
    EXPECT_EQ(log,
              (Log{"A.FixedUpdate",  "B.FixedUpdate",  "Sys1.FixedStep",      "Sys2.FixedStep",
                   "A.Update",       "B.Update",       "A.routine",           "B.routine",
                   "Sys1.Animate",   "Sys2.Animate",   "A.LateUpdate",        "B.LateUpdate",
                   "Sys1.LateFrame", "Sys2.LateFrame", "Sys1.Render",         "Sys2.Render",
                   "B.OnDisable",    "B.OnDestroy",    "Sys1.SceneUnloading", "Sys2.SceneUnloading",
                   "Loaded.Awake",   "Loaded.OnEnable"}));
    log.clear();

    // Frame 4: the new scene's object starts at the top of the next frame.
    engine.Frame(kFrame);
    EXPECT_EQ(log, (Log{"Loaded.Start", "A.FixedUpdate", "Loaded.FixedUpdate", "Sys1.FixedStep",
                        "Sys2.FixedStep", "A.Update", "Loaded.Update", "A.routine", "Sys1.Animate",
                        "Sys2.Animate", "A.LateUpdate", "Loaded.LateUpdate", "Sys1.LateFrame",
                        "Sys2.LateFrame", "Sys1.Render", "Sys2.Render"}));
}

}  // namespace
}  // namespace hs
