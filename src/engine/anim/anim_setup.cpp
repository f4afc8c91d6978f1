/*
 * Connects animators, tweens and controller loading to an engine, with both systems reading that
 * engine's clock.
 */
#include "engine/anim/anim_setup.h"

#include <memory>

#include "engine/anim/animator.h"
#include "engine/anim/tween_service.h"
#include "engine/content/assets.h"
#include "engine/content/component_registry.h"
#include "engine/core/engine.h"

namespace hs {

void RegisterAnimComponents(ComponentRegistry& registry) {
    registry.Register<Animator>();
}

void InstallAnim(Engine& engine) {
    if (engine.GetService<TweenService>()) return;  // replacing would leave the old systems listed
    // The service slot takes ownership; the system list gets a pointer to the same object.
    auto& animators = engine.SetService(std::make_unique<AnimatorSystem>(&engine.GetClock()));
    engine.AddSystem(&animators, SystemOrder::Animators);
    auto& tweens = engine.SetService(std::make_unique<TweenService>(&engine.GetClock()));
    engine.AddSystem(&tweens, SystemOrder::Tweens);
    // Skipped without Assets, and a later call returns early above, so content must be installed
    // first.
    if (auto* assets = engine.GetService<Assets>()) {
        // The root is read once, at install.
        assets->SetLoader<AnimatorController>("controller",
                                              [root = assets->Root()](const std::string& name) {
                                                  return LoadAnimatorController(root, name);
                                              });
    }
    if (auto* registry = engine.GetService<ComponentRegistry>()) RegisterAnimComponents(*registry);
}

}  // namespace hs
