#include "game/screens/efect_money.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void EfectMoney::Awake() {}  // not built yet
void EfectMoney::OnEnable() {}  // not built yet
void EfectMoney::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
