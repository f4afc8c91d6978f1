#include "game/level/npc_manager.h"

#include "game/level/level_links_internal.h"

namespace hs::game {

void NpcManager::Update() {
    if (facing_.StillFar(GetEngine())) return;
    if (Object* label = textNpc.Get()) facing_.Face(*label);
}

void NpcManager::Fields(FieldVisitor& v) {
    v("textNpc", textNpc);
}

}  // namespace hs::game
