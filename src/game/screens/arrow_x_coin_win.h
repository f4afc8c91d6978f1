#pragma once
// The win screen's sweeping multiplier arrow; its animation reports the zone under it.
#include "game/game_types.h"

namespace hs::game {

class PanelWin;

/// Sets the win panel's multiplier from animation events.
class ArrowXCoinWin : public Component {
    HS_COMPONENT(ArrowXCoinWin)

    /// The owning panel.
    Ref<PanelWin> panelWin;
    /// The arrow's animation (speed 1 sweeping, 0 frozen).
    Ref<Animator> aniArrow;

    /// Animation event: the multiplier of the zone under the arrow.
    void SetXCoin(int _xCoin);

    void Fields(FieldVisitor& v) override;
    /// Lists SetXCoin for the animation events.
    void Handlers(HandlerTable& t) override;
};

}  // namespace hs::game
