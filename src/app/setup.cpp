/*
 * Registers the game's component types; the engine must already hold a ComponentRegistry service.
 */
#include "app/setup.h"

#include "engine/content/component_registry.h"
#include "engine/core/engine.h"
#include "game/register.h"

namespace hs::app {

void InstallForValidation(Engine& engine) {
    game::RegisterGameComponents(*engine.GetService<ComponentRegistry>());
}

}  // namespace hs::app
