/*
 * Announces the level area's component types to the registry it is given, one call per type, and
 * keeps no state of its own. A new level component needs both its header included above and a line
 * in this function to be registered here. PointNextMap is listed too, although it carries no
 * behaviour, because content places it.
 */
#include "engine/content/component_registry.h"
#include "game/level/box_mission.h"
#include "game/level/check_point.h"
#include "game/level/check_point2.h"
#include "game/level/coin_manager.h"
#include "game/level/door_wood.h"
#include "game/level/map_manager.h"
#include "game/level/mask_object.h"
#include "game/level/npc_manager.h"
#include "game/level/number_password.h"
#include "game/level/password_manager.h"
#include "game/level/point_next_map.h"
#include "game/level/random_next_map.h"
#include "game/level/trap_manager.h"
#include "game/register_areas.h"

namespace hs::game {

void RegisterLevelComponents(ComponentRegistry& registry) {
    registry.Register<MapManager>();
    registry.Register<RandomNextMap>();
    registry.Register<PointNextMap>();
    registry.Register<CheckPoint>();
    registry.Register<CheckPoint2>();
    registry.Register<CoinManager>();
    registry.Register<BoxMission>();
    registry.Register<NpcManager>();
    registry.Register<MaskObject>();
    registry.Register<PasswordManager>();
    registry.Register<NumberPassword>();
    registry.Register<DoorWood>();
    registry.Register<TrapManager>();
}

}  // namespace hs::game
