/*
 * Reacts to the character entering a trap volume: the handler filters by game state and tag, then
 * switches on typeTrap to choose the sound. Water also takes a splash from the pool and puts it
 * where the character touches. A value outside the two kinds does nothing.
 */
#include "game/level/trap_manager.h"

#include "engine/core/engine.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "game/flow/game_manager.h"
#include "game/level/level_links_internal.h"
#include "game/services/audio_manager.h"
#include "game/services/pool_manager.h"

namespace hs::game {

namespace {

// The point of the entering collider closest to a world point (its position when unknown).
glm::vec3 ClosestPointOf(const Contact& contact, glm::vec3 point) {
    // An empty reference fails both casts and reaches the position fallback.
    Component* c = contact.collider.Get();
    if (auto* collider = dynamic_cast<Collider*>(c)) return collider->ClosestPoint(point);
    if (auto* capsule = dynamic_cast<CharacterController*>(c)) return capsule->ClosestPoint(point);
    return contact.other ? contact.other->Position() : point;
}

}  // namespace

void TrapManager::OnTriggerEnter(const Contact& contact) {
    GameManager* gm = GameManager::instance.Get();
    if (!gm || !gm->isPlayGame || contact.tag != "Character") return;
    switch (typeTrap) {
        case TypeTrap::BayGau:
            level::PlayOnce(&AudioManager::audioTrap, &AudioManager::audioClipBayGau);
            break;
        case TypeTrap::Water:
            // With no pooled object only the splash is skipped; the sound still plays.
            if (Object* splash = poolManager::Instance(GetEngine())
                                     ->getPoolObject(PoolObjectType::FxDropWater)) {
                splash->SetPosition(ClosestPointOf(contact, GetObject().Position()));
                // Activated after the move, so it does not appear at its previous place.
                splash->SetActive(true);
            }
            level::PlayOnce(&AudioManager::audioTrap, &AudioManager::audioClipSlopeWater);
            break;
    }
}

void TrapManager::Fields(FieldVisitor& v) {
    v("typeTrap", typeTrap);
}

}  // namespace hs::game
