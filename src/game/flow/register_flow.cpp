/*
 * Registers the five flow components with the registry passed in, so a new component type in this
 * area needs its own Register line here as well.
 */
#include "engine/content/component_registry.h"
#include "game/flow/constance_key_word.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/loading_game.h"
#include "game/flow/ui_manager.h"
#include "game/register_areas.h"

namespace hs::game {

void RegisterFlowComponents(ComponentRegistry& registry) {
    registry.Register<InfoPlayer>();
    registry.Register<ConstanceKeyWord>();
    registry.Register<GameManager>();
    registry.Register<UiManager>();
    registry.Register<LoadingGame>();
}

}  // namespace hs::game
