/*
 * Runs the game frame by frame and holds the scenes, the component lists and the work put off
 * until a frame ends. Components enter through Register and Awoke, get their Start from RunStarts
 * and are then called from the per-phase lists that Frame walks between the system phases. Destroy
 * and LoadSceneAsync only queue work, which FlushDestroys and ApplySceneLoad carry out at the end
 * of the frame. A released component leaves null slots in the lists, so running index walks stay
 * valid; Frame compacts them last and renumbers the slots that components remember.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/tasks.h"

namespace hs {

// There are no steps in between: it stays at 0 until ApplySceneLoad has taken the reader's result,
// even if the worker has already finished.
float SceneLoad::Progress() const {
    if (isDone) return 1.0f;
    return ready ? 0.9f : 0.0f;
}

Engine::Engine(EngineDesc desc)
    : random_(desc.seed),
      localClock_(std::make_unique<SystemLocalClock>()),
      persistent_(std::make_unique<Scene>(*this, "Persistent")),
      active_(std::make_unique<Scene>(*this, "Untitled")) {}

Engine::~Engine() {
    // The worker uses a raw pointer to loader_, so it has to finish before the members are
    // destroyed.
    if (sceneLoad_ && sceneLoad_->prepared.valid()) sceneLoad_->prepared.wait();
    UnloadScene(*active_);
    UnloadScene(*persistent_);
    // Systems are dropped only after both unloads, which still call SceneUnloading on them.
    // Services go last, so OnDisable and OnDestroy can still look them up.
    systems_.clear();
    while (!services_.empty()) services_.pop_back();
}

// --- frame loop -----------------------------------------------------------------------------

template <class Fn>
void Engine::ForEachUpdatable(int phase, Fn fn) {
    // Index loop: components added during the pass are appended and skipped until started.
    std::vector<Component*>& list = phases_[phase];
    // The size is read again at each step and the list is indexed, because a callback may append
    // to it and reallocate its storage.
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (c && c->started_ && c->enabled_ && !c->destroying_ && c->object_->activeInHierarchy_)
            fn(c);
    }
}

// Entries are nulled as they are taken and erased after the walk, so a Start that wakes more
// components can append to the list; those are reached in the same walk.
void Engine::RunStarts() {
    startWalking_ = true;
    for (startWalk_ = 0; startWalk_ < pendingStart_.size(); ++startWalk_) {
        Component* c = std::exchange(pendingStart_[startWalk_].second, nullptr);
        if (!c || c->destroying_) continue;
        if (!c->IsActiveAndEnabled()) {  // waits until enabled and active
            // The entry is dropped from the list here; StartWhenEnabled looks for this flag and
            // puts the component back.
            c->startWaiting_ = true;
            continue;
        }
        // Set before the call, so the component already counts as started while its Start runs.
        c->started_ = true;
        c->Start();
    }
    startWalking_ = false;
    std::erase_if(pendingStart_, [](const auto& p) { return !p.second; });
}

void Engine::Awoke(Component* c) {
    c->startOrder_ = nextStartOrder_++;
    pendingStart_.emplace_back(c->startOrder_, c);
}

// Example: the walk is at index 2 of orders 3, 5, 8 and order 4 is enabled. It goes in at index 1,
// order 8 moves to index 3 and startWalk_ follows to 3, so order 4 waits for the next walk. An
// order 9 would land ahead of the walk and start in this one.
void Engine::StartWhenEnabled(Component* c) {
    if (!c->startWaiting_) return;
    c->startWaiting_ = false;
    // Back at its place of waking; one behind the walk's position starts at the next walk.
    auto at = std::lower_bound(pendingStart_.begin(), pendingStart_.end(), c->startOrder_,
                               [](const auto& p, uint64_t order) { return p.first < order; });
    bool behind = startWalking_ && at <= pendingStart_.begin() + long(startWalk_);
    pendingStart_.insert(at, {c->startOrder_, c});
    if (behind) ++startWalk_;
}

void Engine::Frame(float realSeconds) {
    float dt = clock_.BeginFrame(realSeconds);
    RunStarts();
    while (clock_.ConsumeFixedStep()) {
        ForEachUpdatable(0, [](Component* c) { c->FixedUpdate(); });
        for (auto& [order, s] : systems_) s->FixedStep(Clock::kFixedStep);
        RunStarts();
    }
    // The heap's front is the soonest sleeper, so one comparison is enough on frames where nobody
    // wakes. This comes before the Update walk because waking inserts into the list being walked.
    if (!updateSleepers_.empty() && updateSleepers_.front().wakeAt <= focusTravel_)
        WakeUpdateSleepers();
    ForEachUpdatable(1, [](Component* c) { c->Update(); });
    scheduler_.Run(clock_.Time(), clock_.FrameCount());
    for (auto& [order, s] : systems_) s->Animate(dt);
    ForEachUpdatable(2, [](Component* c) { c->LateUpdate(); });
    for (auto& [order, s] : systems_) s->LateFrame(dt);
    for (auto& [order, s] : systems_) s->Render();
    FlushDestroys();
    ApplySceneLoad();
    // Done after the destroys and the scene change, since both leave null slots. The remembered
    // slots must match the new indices, or ReleaseComponent would not find its entries.
    if (compactNeeded_) {
        std::erase(components_, nullptr);
        for (size_t i = 0; i < components_.size(); ++i) components_[i]->slot_ = i;
        for (int p = 0; p < 3; ++p) {
            std::erase(phases_[p], nullptr);
            for (size_t i = 0; i < phases_[p].size(); ++i) phases_[p][i]->phaseSlot_[p] = i;
        }
        compactNeeded_ = false;
    }
}

namespace {
// The standard heap functions keep the largest element in front; the reversed comparison makes
// that the smallest wakeAt.
bool WakesLater(const auto& a, const auto& b) {
    return a.wakeAt > b.wakeAt;
}
}  // namespace

// With 120 travelled so far and a distance of 30, the component wakes at 150. The path is never
// shorter than the straight line, so until then the focus is at most 30 from where it was.
void Engine::UpdateAgainAfterFocusTravel(Component* c, float distance) {
    size_t& slot = c->phaseSlot_[1];
    // Does nothing for a component that is not in the Update list, which includes one already
    // asleep, whose slot is SIZE_MAX.
    if (slot >= phases_[1].size() || phases_[1][slot] != c) return;
    phases_[1][slot] = nullptr;  // the walk skips it; compacted at the frame's end
    slot = SIZE_MAX;
    compactNeeded_ = true;
    updateSleepers_.push_back({focusTravel_ + double(distance), Ref<Component>(c)});
    std::push_heap(updateSleepers_.begin(), updateSleepers_.end(),
                   WakesLater<UpdateSleeper, UpdateSleeper>);
}

void Engine::WakeUpdateSleepers() {
    std::vector<Component*>& list = phases_[1];
    while (!updateSleepers_.empty() && updateSleepers_.front().wakeAt <= focusTravel_) {
        std::pop_heap(updateSleepers_.begin(), updateSleepers_.end(),
                      WakesLater<UpdateSleeper, UpdateSleeper>);
        Component* c = updateSleepers_.back().component.Get();
        updateSleepers_.pop_back();
        // A sleeper may have been destroyed meanwhile, as ReleaseComponent leaves this heap alone;
        // the Ref then gives null. One that already has a place in the list is not inserted twice.
        if (!c || c->destroying_ || c->phaseSlot_[1] != SIZE_MAX) continue;
        // The walk keeps the order of registration, as `components_` does.
        auto at = std::find_if(list.begin(), list.end(),
                               [&](const Component* o) { return o && o->slot_ > c->slot_; });
        // With components of slots 2, 5 and 9 in the list, slot 7 goes in at index 2, and the
        // entries from there on are renumbered.
        size_t index = size_t(at - list.begin());
        list.insert(at, c);
        for (size_t i = index; i < list.size(); ++i)
            if (list[i]) list[i]->phaseSlot_[1] = i;
    }
}

void Engine::Simulate(float seconds, float frameSeconds) {
    // Rounded, not truncated, so a float quotient just below 30 still gives 30 frames.
    int frames = int(std::lround(seconds / frameSeconds));
    for (int i = 0; i < frames && !quitRequested_; ++i) Frame(frameSeconds);
}

// The pointer is not owned: the system must stay alive until it is removed or the engine is gone.
// Systems of equal order keep the order they were added in. Frame walks this list with range
// loops, so do not add or remove from a system's callback.
void Engine::AddSystem(EngineSystem* system, int order) {
    systems_.emplace_back(order, system);
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](auto& a, auto& b) { return a.first < b.first; });
}

void Engine::RemoveSystem(EngineSystem* system) {
    std::erase_if(systems_, [&](auto& p) { return p.second == system; });
}

// --- objects --------------------------------------------------------------------------------

void Engine::Register(Component* c) {
    c->slot_ = components_.size();
    components_.push_back(c);
    // Bit p stands for phases_[p]: a mask of 5 enters the FixedUpdate and LateUpdate lists but not
    // Update.
    unsigned mask = c->FramePhases();
    for (int p = 0; p < 3; ++p) {
        if (!(mask & (1u << p))) continue;
        c->phaseSlot_[p] = phases_[p].size();
        phases_[p].push_back(c);
    }
}

Object* Engine::CreateUnbuiltObject(std::string name, Object* parent, Scene* scene) {
    // A parent's scene takes precedence over the scene argument; the active scene is the fallback.
    Scene& target = parent ? *parent->scene_ : (scene ? *scene : *active_);
    auto owned = std::unique_ptr<Object>(new Object(target, std::move(name)));
    Object* object = owned.get();
    object->parent_ = parent;
    if (parent)
        parent->children_.push_back(std::move(owned));
    else
        target.AddRoot(std::move(owned), target.RootCount());
    return object;
}

Object* Engine::CreateObject(std::string name, Object* parent) {
    Object* object = CreateUnbuiltObject(std::move(name), parent);
    FinishConstruction(object);
    return object;
}

void Engine::FinishConstruction(Object* root) {
    root->FinishConstruction();
    // A root has no parent to be inactive, so it is treated as being under an active one.
    root->UpdateActivity(root->parent_ ? root->parent_->activeInHierarchy_ : true);
}

void Engine::Destroy(Object* object) {
    if (!object || object->destroying_ || !object->IsAlive()) return;
    // The subtree keeps running until the end of the frame; the flag only tells callers it is
    // going.
    pendingDestroyObjects_.emplace_back(object);
    object->destroying_ = true;
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroying_ || !component->IsAlive()) return;
    component->destroying_ = true;
    pendingDestroyComponents_.emplace_back(component);
}

// Callbacks may queue further destroys, so each batch is moved out before it is walked and the
// loop runs until both lists stay empty. A Ref gives null for a target that went earlier, such as
// a child destroyed along with its parent.
void Engine::FlushDestroys() {
    while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
        auto components = std::move(pendingDestroyComponents_);
        pendingDestroyComponents_.clear();
        for (auto& ref : components)
            if (Component* c = ref.Get()) DestroyComponentNow(c);
        auto objects = std::move(pendingDestroyObjects_);
        pendingDestroyObjects_.clear();
        for (auto& ref : objects)
            if (Object* o = ref.Get()) DestroyNow(o);
    }
}

void Engine::ReleaseComponent(Component* c) {
    scheduler_.RemoveOwner(c);
    // The slot is trusted only if it still holds this component.
    if (c->slot_ < components_.size() && components_[c->slot_] == c) {
        components_[c->slot_] = nullptr;
        compactNeeded_ = true;
    }
    for (int p = 0; p < 3; ++p)
        if (c->phaseSlot_[p] < phases_[p].size() && phases_[p][c->phaseSlot_[p]] == c)
            phases_[p][c->phaseSlot_[p]] = nullptr;
    // The list is in waking order, so a component's place is found by its order (a map's
    // teardown releases thousands of components while as many wait).
    auto at = std::lower_bound(pendingStart_.begin(), pendingStart_.end(), c->startOrder_,
                               [](const auto& p, uint64_t order) { return p.first < order; });
    // One order can appear twice: a component that was set waiting and enabled again within the
    // same walk has its nulled entry beside the new one.
    for (; at != pendingStart_.end() && at->first == c->startOrder_; ++at)
        if (at->second == c) at->second = nullptr;
}

void Engine::DestroyComponentNow(Component* c) {
    if (c->enableCalled_) {
        // Cleared before the call, so OnDisable is not run twice for one OnEnable.
        c->enableCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    ReleaseComponent(c);
    Object& o = *c->object_;
    auto it = std::find_if(o.components_.begin(), o.components_.end(),
                           [&](auto& p) { return p.get() == c; });
    if (it != o.components_.end()) o.components_.erase(it);
    // Rebuilt from the remaining components, because another one may share the removed component's
    // bits.
    o.componentFamilies_ = 0;
    for (const auto& left : o.components_) o.componentFamilies_ |= left->Families();
}

void Engine::DestroyNow(Object* object) {
    struct Walk {
        static void Prepare(Object& o) {
            o.destroying_ = true;
            for (auto& c : o.components_) c->destroying_ = true;
            for (auto& child : o.children_) Prepare(*child);
        }
        static void OnDestroy(Object& o) {
            // Indexed, since OnDestroy is free to add components or children while this runs.
            for (size_t i = 0; i < o.components_.size(); ++i)
                if (o.components_[i]->awoken_) o.components_[i]->OnDestroy();
            for (size_t i = 0; i < o.children_.size(); ++i) OnDestroy(*o.children_[i]);
        }
        static void Release(Engine& e, Object& o) {
            for (auto& c : o.components_) e.ReleaseComponent(c.get());
            for (auto& child : o.children_) Release(e, *child);
        }
    };
    // OnDisable first while the tree is whole, then OnDestroy, then release.
    if (object->activeInHierarchy_) {
        object->activeSelf_ = false;
        object->UpdateActivity(false);
    }
    Walk::Prepare(*object);
    Walk::OnDestroy(*object);
    Walk::Release(*this, *object);
    std::unique_ptr<Object> owned;
    if (Object* parent = object->parent_) {
        auto& siblings = parent->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [&](auto& c) { return c.get() == object; });
        // Ownership is taken out of the sibling list first, so the destructors run when the list
        // is whole again.
        owned = std::move(*it);
        siblings.erase(it);
    } else {
        owned = object->scene_->TakeRoot(object);
    }
    owned.reset();
}

void Engine::DontDestroyOnLoad(Object* object) {
    // Children are ignored: only a root can change scenes, and its subtree goes with it.
    if (!object || object->parent_ || object->scene_ == persistent_.get()) return;
    auto owned = object->scene_->TakeRoot(object);
    object->SetSceneRecursive(*persistent_);
    persistent_->AddRoot(std::move(owned), persistent_->RootCount());
}

// --- scenes ---------------------------------------------------------------------------------

void Engine::UnloadScene(Scene& scene) {
    // Roots then go from last to first, with the count read anew each time because callbacks may
    // change it. The final flush handles destroys they queued.
    for (auto& [order, s] : systems_) s->SceneUnloading(scene);
    while (scene.RootCount() > 0) DestroyNow(scene.Root(scene.RootCount() - 1));
    FlushDestroys();
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoad>();
    op->name = name;
    if (!loader_) {
        op->error = "no scene loader installed";
        LogError("cannot load scene '{}': {}", name, op->error);
        return op;
    }
    const SceneLoader* loader = loader_.get();
    op->prepared = RunAsync([loader, name] { return loader->Prepare(name); });
    sceneLoad_ = op;
    return op;
}

// A failed read leaves the active scene untouched. A failed build does not: the old scene is
// already gone and the new one stays active as far as it was built.
Status Engine::LoadSceneNow(const std::string& name) {
    if (!loader_) return Error{"no scene loader installed"};
    auto prepared = loader_->Prepare(name);
    if (!prepared) return Error{prepared.error()};
    std::string error;
    ReplaceActiveScene(prepared.value(), name, &error);
    if (!error.empty()) return Error{error};
    return Status::Ok();
}

void Engine::ReplaceActiveScene(const std::shared_ptr<const void>& data, std::string name,
                                std::string* error) {
    UnloadScene(*active_);
    active_ = std::make_unique<Scene>(*this, std::move(name));
    Status built = loader_->Build(data, *active_);
    if (!built) *error = built.error();
}

void Engine::ApplySceneLoad() {
    if (!sceneLoad_) return;
    SceneLoad& op = *sceneLoad_;
    // Once activation is allowed, wait for the reader: frame counts stay reproducible headless.
    if (!op.ready && op.allowSceneActivation && op.prepared.valid()) op.prepared.wait();
    // A load that is held back is only polled, so the frame does not block on it. get() empties
    // the future, which is why the result is kept in data and marked by ready.
    if (!op.ready && op.prepared.valid() &&
        op.prepared.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        auto result = op.prepared.get();
        if (!result) {
            op.error = result.error();
            LogError("cannot load scene '{}': {}", op.name, op.error);
            sceneLoad_.reset();
            return;
        }
        op.data = std::move(result.value());
        op.ready = true;
    }
    if (!op.ready || !op.allowSceneActivation) return;
    // op refers into the shared load, so this copy keeps it alive after the reset. The reset comes
    // before the build, so a load requested by the new scene's callbacks is not wiped out.
    auto keep = sceneLoad_;
    sceneLoad_.reset();
    ReplaceActiveScene(op.data, op.name, &op.error);
    if (!op.error.empty()) LogError("cannot build scene '{}': {}", op.name, op.error);
    op.data.reset();
    // Also set when the build failed, so callers need to check error as well; a failed read never
    // gets here and leaves isDone false.
    op.isDone = true;
}

}  // namespace hs
