/*
 * Hands the label to facing_ on every Update, so it keeps following the camera.
 */
#include "game/level/npc_manager.h"

#include "game/level/level_links_internal.h"

namespace hs::game {

void NpcManager::Update() {
    facing_.FaceFrom(*this, textNpc.Get());
}

void NpcManager::Fields(FieldVisitor& v) {
    v("textNpc", textNpc);
}

}  // namespace hs::game
