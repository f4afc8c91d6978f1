/*
 * Registers five HUD component types with the registry it is given; the list is written by hand,
 * so a new type needs its own include and line here.
 */
#include "engine/content/component_registry.h"
#include "game/register_areas.h"
#include "game/screens/efect_money.h"
#include "game/screens/event_ani_money.h"
#include "game/screens/panel_game_play.h"
#include "game/screens/panel_home.h"
#include "game/screens/panel_keypad.h"

namespace hs::game {

void RegisterHudComponents(ComponentRegistry& registry) {
    registry.Register<PanelGamePlay>();
    registry.Register<PanelHome>();
    registry.Register<PanelKeypad>();
    registry.Register<EventAniMoney>();
    registry.Register<EfectMoney>();
}

}  // namespace hs::game
