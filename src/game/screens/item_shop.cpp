#include "game/screens/item_shop.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void ItemShop::EventBuy(bool _isBuyCoin) {}  // not built yet
void ItemShop::EventUse() {}  // not built yet
void ItemShop::UpdateUse(bool _use) {}  // not built yet
void ItemShop::OnEnable() {}  // not built yet
void ItemShop::Fields(FieldVisitor& v) {}  // not built yet
void ItemShop::Handlers(HandlerTable& t) {}  // not built yet
void ItemShop::OpenNewSkin() {}  // not built yet

}  // namespace hs::game
