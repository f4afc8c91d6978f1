#include "game/screens/shop_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void ShopManager::LoadShop() {}  // not built yet
void ShopManager::EventClose() {}  // not built yet
void ShopManager::Awake() {}  // not built yet
void ShopManager::Fields(FieldVisitor& v) {}  // not built yet
void ShopManager::Handlers(HandlerTable& t) {}  // not built yet

}  // namespace hs::game
