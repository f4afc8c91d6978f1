/*
 * On the swim event a bubble is taken from the pool and moved to posBubble, when that is set,
 * before it is activated, so a reused copy does not appear at its old place.
 */
#include "game/services/set_event_animation_character.h"

#include "engine/core/engine.h"
#include "game/services/pool_manager.h"

namespace hs::game {

void SetEventAnimationCharacter::EventSwim() {
    Object* bubble = poolManager::Instance(GetEngine())->getPoolObject(PoolObjectType::FxBubble);
    if (!bubble) return;
    if (Object* at = posBubble.Get()) bubble->SetPosition(at->Position());
    bubble->SetActive(true);
}

void SetEventAnimationCharacter::Fields(FieldVisitor& v) {
    v("posBubble", posBubble);
}

void SetEventAnimationCharacter::Handlers(HandlerTable& t) {
    t.Add("EventSwim", [this] { EventSwim(); });
}

}  // namespace hs::game
