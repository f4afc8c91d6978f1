/*
 * Adds the shop, level selection, pager, settings and wheel panel component types to the registry
 * the caller passes in. It keeps no state of its own; each type needs its header and a Register
 * line here.
 */
#include "engine/content/component_registry.h"
#include "game/register_areas.h"
#include "game/screens/item_select_level.h"
#include "game/screens/item_shop.h"
#include "game/screens/panel_spin.h"
#include "game/screens/select_level.h"
#include "game/screens/setting_game.h"
#include "game/screens/shop_manager.h"
#include "game/screens/swip_page.h"

namespace hs::game {

void RegisterMetaComponents(ComponentRegistry& registry) {
    registry.Register<PanelSpin>();
    registry.Register<ShopManager>();
    registry.Register<ItemShop>();
    registry.Register<SelectLevel>();
    registry.Register<ItemSelectLevel>();
    registry.Register<SwipPage>();
    registry.Register<SettingGame>();
}

}  // namespace hs::game
