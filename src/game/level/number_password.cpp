#include "game/level/number_password.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void NumberPassword::EventNumber() {}  // not built yet
void NumberPassword::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
