#include "game/services/set_event_animation_character.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void SetEventAnimationCharacter::EventSwim() {}  // not built yet
void SetEventAnimationCharacter::Fields(FieldVisitor& v) {}  // not built yet
void SetEventAnimationCharacter::Handlers(HandlerTable& t) {}  // not built yet

}  // namespace hs::game
