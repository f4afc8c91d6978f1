#include "engine/content/component_registry.h"
#include "game/register_areas.h"

namespace hs::game {

void RegisterPlayerComponents(ComponentRegistry& registry) { (void)registry; }

}  // namespace hs::game
