#include "game/level/trap_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void TrapManager::OnTriggerEnter(const Contact& contact) {}  // not built yet
void TrapManager::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
