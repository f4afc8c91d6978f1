#include "engine/anim/anim_setup.h"

#include <memory>

#include "engine/anim/tween_service.h"
#include "engine/core/engine.h"

namespace hs {

void RegisterAnimComponents(ComponentRegistry&) {}

void InstallAnim(Engine& engine) {
    if (engine.GetService<TweenService>()) return;  // replacing would leave the old system listed
    auto& tweens = engine.SetService(std::make_unique<TweenService>(&engine.GetClock()));
    engine.AddSystem(&tweens, TweenService::kSystemOrder);
}

}  // namespace hs
