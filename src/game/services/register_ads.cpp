/*
 * Adds the ads area's single component type to the registry the caller passes in.
 */
#include "engine/content/component_registry.h"
#include "game/register_areas.h"
#include "game/services/applovin_max_manager.h"

namespace hs::game {

void RegisterAdsComponents(ComponentRegistry& registry) {
    registry.Register<ApplovinMaxManager>();
}

}  // namespace hs::game
