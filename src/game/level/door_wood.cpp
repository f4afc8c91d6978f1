#include "game/level/door_wood.h"

#include "game/flow/game_manager.h"
#include "game/level/level_links_internal.h"
#include "game/services/audio_manager.h"

namespace hs::game {

// Swings away from the character: a character exactly level in z counts as the far side.
void DoorWood::OnTriggerEnter(const Contact& contact) {
    GameManager* gm = GameManager::instance.Get();
    Object* character = contact.other.Get();
    if (contact.tag != "Character" || isOpen || !gm || !gm->isPlayGame || !character) return;
    const float dz = GetObject().Position().z - character->Position().z;
    level::FireAnimatorTrigger(aniDoor, dz > 0.0f ? "OpenRight" : "OpenLeft");
    isOpen = true;
    level::PlayOnce(&AudioManager::audioDoor, &AudioManager::audioClipWoodDoor);
}

void DoorWood::Fields(FieldVisitor& v) {
    level::VisitAnimator(v, "aniDoor", aniDoor);
    v("isOpen", isOpen);
}

}  // namespace hs::game
