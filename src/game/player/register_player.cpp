/*
 * Adds the player area's four component types to the registry; RegisterGameComponents calls it
 * after the flow area and before the level area.
 */
#include "engine/content/component_registry.h"
#include "game/player/character_manager.h"
#include "game/player/control_camera.h"
#include "game/player/controler_player.h"
#include "game/player/part_character_manager.h"
#include "game/register_areas.h"

namespace hs::game {

void RegisterPlayerComponents(ComponentRegistry& registry) {
    registry.Register<ControlerPlayer>();
    registry.Register<CharacterManager>();
    registry.Register<PartCharacterManager>();
    registry.Register<ControlCamera>();
}

}  // namespace hs::game
