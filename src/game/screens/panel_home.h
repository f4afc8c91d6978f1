#pragma once
// The home screen's buttons.
#include "game/game_types.h"

namespace hs::game {

/// Play, shop, level selection and spin buttons.
class PanelHome : public Component {
    HS_COMPONENT(PanelHome)

    /// Button: starts play and shows the HUD.
    void TapToPlay();
    /// Button: shows the shop.
    void OpenShop();
    /// Button: shows the level selection.
    void OpenSelectLevel();
    /// Button: shows the lucky wheel.
    void OpenSpin();

    /// Shown: play is off at home, whichever way led here, until a play path turns it on.
    void OnEnable() override;
    void Handlers(HandlerTable& t) override;
};

}  // namespace hs::game
