#pragma once
// The engine: scenes, the component lists, the frame loop, the clock, routines, delayed calls,
// the random source and the registry of services (physics, audio, input, renderer...).
//
// Frame order (Engine::Frame), written here once and checked by tests/core_frame_order_test.cpp.
// Within each system phase the systems run in SystemOrder (system_order.h).
//   1. clock: real frame time capped at 1/3 s, times the time scale
//   2. Start for every component that woke and has not started (enabled and active only)
//   3. each due fixed step of 0.02 game seconds: FixedUpdate, then every system's FixedStep
//      (the physics step, then trigger and collision callbacks on both objects), then Start
//      for components created during that step
//   4. Update
//   5. routines and delayed calls that are due
//   6. every system's Animate (animators, then tweens)
//   7. LateUpdate (StackLayout lays out its children here)
//   8. every system's LateFrame (cameras, then the UI releases presses on hidden objects, then
//      ad notices), then every system's Render (audio clock, then drawing)
//   9. deferred destroys; then a scene change whose activation is allowed
//
// Lifecycle of a component:
//   Awake      once, when its object is first active in the hierarchy (at instantiation, at
//              scene load or at the first activation); never for an object never active
//   OnEnable   right after Awake, and at every later activation while the component is enabled
//   Start      once, before its first Update (or FixedUpdate)
//   OnDisable  at deactivation, when disabled, before destruction and at shutdown
//   OnDestroy  at destruction, if Awake ran
// Routines stop when the object becomes inactive or is destroyed; delayed calls keep running
// while inactive and stop when cancelled or destroyed. Destroy is applied at the end of the frame.
#include <functional>
#include <future>
#include <glm/geometric.hpp>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/local_clock.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/result.h"
#include "engine/core/scene.h"
#include "engine/core/scheduler.h"
#include "engine/core/system_order.h"

namespace hs {

/// A per-frame engine module (physics, animation, tweens, cameras, UI, renderer).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void FixedStep(float /*dt*/) {}
    virtual void Animate(float /*dt*/) {}
    virtual void LateFrame(float /*dt*/) {}
    virtual void Render() {}
    /// Called when a scene is about to be unloaded (before its objects are destroyed).
    virtual void SceneUnloading(Scene&) {}
};

/// Reads and builds scenes by name (the content layer provides it).
class SceneLoader {
public:
    virtual ~SceneLoader() = default;
    /// Reads and parses a scene; runs on a worker thread and touches no engine state.
    virtual Result<std::shared_ptr<const void>> Prepare(const std::string& name) const = 0;
    /// Builds a prepared scene's objects into scene, on the main thread.
    virtual Status Build(const std::shared_ptr<const void>& prepared, Scene& scene) = 0;
};

/// A background scene load whose activation can be held back.
struct SceneLoad {
    std::string name;
    bool allowSceneActivation = true;  ///< while false the loaded scene waits
    bool isDone = false;               ///< the new scene is active
    std::string error;                 ///< set when the scene could not be read or built
    /// 0..0.9 while reading, 0.9 when ready and held, 1 when done.
    float Progress() const;

private:
    friend class Engine;
    std::future<Result<std::shared_ptr<const void>>> prepared;
    bool ready = false;
    std::shared_ptr<const void> data;
};

/// Start-up settings of an engine.
struct EngineDesc {
    uint64_t seed = 1;  ///< seed of the random source
};

/// Runs scenes frame by frame.
class Engine {
public:
    explicit Engine(EngineDesc desc = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- frame loop ------------------------------------------------------------------------
    /// Runs one frame that took realSeconds of wall time.
    void Frame(float realSeconds);
    /// Runs frames of fixed length for a span of game-independent seconds (tests, headless).
    void Simulate(float seconds, float frameSeconds = 1.0f / 60.0f);
    Clock& GetClock() { return clock_; }
    const Clock& GetClock() const { return clock_; }
    float DeltaTime() const { return clock_.DeltaTime(); }
    double Time() const { return clock_.Time(); }
    /// Asks the app loop to end.
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // --- scenes and objects ----------------------------------------------------------------
    Scene& ActiveScene() { return *active_; }
    /// Objects that survive scene changes live here.
    Scene& PersistentScene() { return *persistent_; }
    /// Creates an active, built object (under parent, or a root of the active scene).
    Object* CreateObject(std::string name, Object* parent = nullptr);
    /// Creates an object whose lifecycle waits for FinishConstruction (content builder).
    Object* CreateUnbuiltObject(std::string name, Object* parent, Scene* scene = nullptr);
    /// Ends construction of a tree: the lifecycle starts for its active objects.
    void FinishConstruction(Object* root);
    /// Destroys an object and its subtree at the end of the frame.
    void Destroy(Object* object);
    /// Destroys one component at the end of the frame.
    void Destroy(Component* component);
    /// Moves a root object into the persistent scene.
    void DontDestroyOnLoad(Object* object);
    /// Starts reading a scene in the background; it replaces the active scene at the end of
    /// the frame in which it is ready and its activation is allowed.
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    /// Reads and builds a scene now, replacing the active scene (start-up and tests).
    Status LoadSceneNow(const std::string& name);
    void SetSceneLoader(std::unique_ptr<SceneLoader> loader) { loader_ = std::move(loader); }
    SceneLoader* GetSceneLoader() const { return loader_.get(); }

    /// Every live component of type T, in creation order (inactive ones too).
    template <class T>
    std::vector<T*> FindAll() const {
        std::vector<T*> out;
        for (Component* c : components_)
            if (c && !c->destroying_)
                if (auto* t = ComponentAs<T>(c)) out.push_back(t);
        return out;
    }

    // --- services --------------------------------------------------------------------------
    /// Installs a service, replacing any of the same type; returns it.
    template <class T>
    T& SetService(std::unique_ptr<T> service) {
        T& ref = *service;
        std::shared_ptr<void> owned(std::move(service));
        for (auto& [key, held] : services_)
            if (key == &kServiceKey<T>) {
                held = std::move(owned);
                return ref;
            }
        services_.emplace_back(&kServiceKey<T>, std::move(owned));
        return ref;
    }
    /// The service of type T, or nullptr.
    template <class T>
    T* GetService() const {
        // Looked up many times a frame: a few pointer compares, no type-name hashing.
        for (const auto& [key, held] : services_)
            if (key == &kServiceKey<T>) return static_cast<T*>(held.get());
        return nullptr;
    }
    /// Adds a per-frame system; lower order runs first in each phase.
    void AddSystem(EngineSystem* system, int order);
    /// Adds one of the engine's own systems at its place in SystemOrder.
    void AddSystem(EngineSystem* system, SystemOrder order) {
        AddSystem(system, static_cast<int>(order));
    }
    /// Called with every watched object whose transform changed (Object::WatchTransform).
    void AddTransformListener(std::function<void(Object&)> listener) {
        transformListeners_.push_back(std::move(listener));
    }
    void NotifyTransformChanged(Object& object) {
        for (auto& l : transformListeners_) l(object);
    }
    void RemoveSystem(EngineSystem* system);

    Random& GetRandom() { return random_; }
    Scheduler& GetScheduler() { return scheduler_; }
    /// Where the player's view is and how far it reaches (the main camera and its far plane,
    /// set by the camera system each frame). Work that nobody could see beyond it may rest.
    void SetFocus(glm::vec3 point, float reach) {
        focusTravel_ += double(glm::length(point - focus_));
        focus_ = point, focusReach_ = reach;
    }
    /// Leaves `c` out of the Update walk until the focus has travelled `distance` (a label past
    /// the far plane has nothing to do until then); it comes back at its place in the walk.
    void UpdateAgainAfterFocusTravel(Component* c, float distance);
    /// True when a world position lies beyond the focus's reach (never, until a focus is set).
    bool BeyondFocus(glm::vec3 position) const {
        glm::vec3 d = position - focus_;
        return glm::dot(d, d) > focusReach_ * focusReach_;
    }
    glm::vec3 FocusPoint() const { return focus_; }
    float FocusReach() const { return focusReach_; }
    /// Wall clock for date-time features; replaceable for tests.
    const LocalClock& GetLocalClock() const { return *localClock_; }
    void SetLocalClock(std::unique_ptr<LocalClock> clock) { localClock_ = std::move(clock); }

private:
    friend class Object;
    friend class Component;
    void Register(Component* c);
    void Awoke(Component* c);
    /// A component that waited for its Start while inactive or disabled is enabled again.
    void StartWhenEnabled(Component* c);
    void RunStarts();
    template <class Fn>
    void ForEachUpdatable(int phase, Fn fn);
    void FlushDestroys();
    void DestroyNow(Object* object);
    void DestroyComponentNow(Component* component);
    void ReleaseComponent(Component* component);
    void UnloadScene(Scene& scene);
    void ApplySceneLoad();
    void ReplaceActiveScene(const std::shared_ptr<const void>& data, std::string name,
                            std::string* error);

    Clock clock_;
    Random random_;
    glm::vec3 focus_{0.0f};
    double focusTravel_ = 0.0;  // the path length of the focus so far: bounds how far it moved
    struct UpdateSleeper {
        double wakeAt;  // focus travel
        Ref<Component> component;
    };
    std::vector<UpdateSleeper> updateSleepers_;  // a heap, soonest first
    void WakeUpdateSleepers();
    float focusReach_ = std::numeric_limits<float>::infinity();
    Scheduler scheduler_;
    std::unique_ptr<LocalClock> localClock_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    std::vector<Component*> components_;  // creation order; null slots compacted at frame end
    std::vector<Component*> phases_[3];   // components overriding FixedUpdate, Update, LateUpdate
    // Awoken components waiting for their Start, in the order they woke; inactive or disabled
    // ones leave until they are enabled, so a frame does not walk them.
    std::vector<std::pair<uint64_t, Component*>> pendingStart_;
    uint64_t nextStartOrder_ = 0;
    size_t startWalk_ = 0;
    bool startWalking_ = false;
    std::vector<Ref<Object>> pendingDestroyObjects_;
    std::vector<Ref<Component>> pendingDestroyComponents_;
    std::vector<std::pair<int, EngineSystem*>> systems_;
    std::vector<std::function<void(Object&)>> transformListeners_;
    // One address per service type identifies it.
    template <class T>
    static constexpr char kServiceKey = 0;
    std::vector<std::pair<const void*, std::shared_ptr<void>>> services_;  // destroyed in reverse
    std::unique_ptr<SceneLoader> loader_;
    std::shared_ptr<SceneLoad> sceneLoad_;
    bool quitRequested_ = false;
    bool compactNeeded_ = false;
};

}  // namespace hs
