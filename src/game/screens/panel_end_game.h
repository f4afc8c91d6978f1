#pragma once
// The end-of-content screen.
#include "game/game_types.h"

namespace hs::game {

/// Shown once the last map is finished; leads to the level selection.
class PanelEndGame : public Component {
    HS_COMPONENT(PanelEndGame)

    /// The panel's button.
    Ref<Object> btnReplay;
    /// Seconds after opening before the button pops up.
    float revealDelay = 1.5f;
    /// Seconds the pop-up scale tween takes.
    float revealDuration = 0.4f;

    /// Button: shows the level selection.
    void EventReplay();

    /// Opening: hides btnReplay, then reveals it after a short delay.
    void OnEnable() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

private:
    // Waits, then shows the button growing from nothing.
    Routine RevealReplay();
};

}  // namespace hs::game
