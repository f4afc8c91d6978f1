#include "game/screens/item_select_level.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void ItemSelectLevel::EventSelectLevel() {}  // not built yet
void ItemSelectLevel::DelayPlay() {}  // not built yet
void ItemSelectLevel::OnEnable() {}  // not built yet
void ItemSelectLevel::Fields(FieldVisitor& v) {}  // not built yet
void ItemSelectLevel::Handlers(HandlerTable& t) {}  // not built yet

}  // namespace hs::game
