#include "game/level/door_wood.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void DoorWood::OnTriggerEnter(const Contact& contact) {}  // not built yet
void DoorWood::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
