#pragma once
// Animation events of the character's model: bubbles while swimming.
#include "game/game_types.h"

namespace hs::game {

/// Handles the character animation's events.
class SetEventAnimationCharacter : public Component {
    HS_COMPONENT(SetEventAnimationCharacter)

    /// Where bubbles appear.
    Ref<Object> posBubble;

    /// Swim animation event: shows a bubble effect at posBubble.
    void EventSwim();

    void Fields(FieldVisitor& v) override;
    /// Lists EventSwim for the animation events.
    void Handlers(HandlerTable& t) override;
};

}  // namespace hs::game
