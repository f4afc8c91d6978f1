#pragma once
// The end-of-content screen.
#include "game/game_types.h"

namespace hs::game {

/// Shown once the last map is finished; leads to the level selection.
class PanelEndGame : public Component {
    HS_COMPONENT(PanelEndGame)

    /// The panel's button.
    Ref<Object> btnReplay;

    /// Button: shows the level selection.
    void EventReplay();

    /// Opening: hides btnReplay.
    void OnEnable() override;
    /// Declares the content fields.
    void Fields(FieldVisitor& v) override;
    /// Lists the button handler.
    void Handlers(HandlerTable& t) override;
};

}  // namespace hs::game
