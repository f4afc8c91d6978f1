/*
 * Adds the pool manager and the two components that use it, one returning effects and one showing
 * bubbles, to the caller's registry.
 */
#include "engine/content/component_registry.h"
#include "game/register_areas.h"
#include "game/services/delay_hide_fx.h"
#include "game/services/pool_manager.h"
#include "game/services/set_event_animation_character.h"

namespace hs::game {

void RegisterPoolComponents(ComponentRegistry& registry) {
    registry.Register<poolManager>();
    registry.Register<DelayHideFx>();
    registry.Register<SetEventAnimationCharacter>();
}

}  // namespace hs::game
