#include "game/services/delay_hide_fx.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void DelayHideFx::DelayHide() {}  // not built yet
void DelayHideFx::OnEnable() {}  // not built yet
void DelayHideFx::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
