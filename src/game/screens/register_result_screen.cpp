/*
 * Adds the component types of the win, lose, end-game and pause panels, with the win panel's coin
 * arrow, to the registry the caller passes in.
 */
#include "engine/content/component_registry.h"
#include "game/register_areas.h"
#include "game/screens/arrow_x_coin_win.h"
#include "game/screens/panel_end_game.h"
#include "game/screens/panel_lose.h"
#include "game/screens/panel_pause.h"
#include "game/screens/panel_win.h"

namespace hs::game {

void RegisterResultScreenComponents(ComponentRegistry& registry) {
    registry.Register<PanelWin>();
    registry.Register<ArrowXCoinWin>();
    registry.Register<PanelLose>();
    registry.Register<PanelEndGame>();
    registry.Register<PanelPause>();
}

}  // namespace hs::game
