#include "game/level/npc_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void NpcManager::Update() {}  // not built yet
void NpcManager::Fields(FieldVisitor& v) {}  // not built yet

}  // namespace hs::game
