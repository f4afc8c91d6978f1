/*
 * Shows the end screen with its button held back at first. OnEnable hides the button and starts
 * RevealReplay, which waits and then pops it up; pressing it opens the level selection.
 */
#include "game/screens/panel_end_game.h"

#include "engine/anim/tween_service.h"
#include "game/screens/result_flow_internal.h"

namespace hs::game {

void PanelEndGame::OnEnable() {
    // An earlier opening may have left the button visible.
    if (Object* button = btnReplay.Get()) button->SetActive(false);
    StartRoutine(RevealReplay());
}

Routine PanelEndGame::RevealReplay() {
    // A routine stops with the panel, so a panel closed early never shows the button later.
    co_await WaitSeconds{revealDelay};
    Object* button = btnReplay.Get();
    if (!button) co_return;
    const glm::vec3 size(1.0f);
    // Set to zero before activation, or the button would appear at full size before it grows.
    button->SetLocalScale(glm::vec3(0.0f));
    button->SetActive(true);
    if (auto* tweens = GetEngine().GetService<TweenService>())
        tweens->Scale(button, size, revealDuration).SetEase(Ease::OutBack);
    else
        button->SetLocalScale(size);
}

void PanelEndGame::EventReplay() {
    ShowPanel(&UiManager::PanelSelectLevel);
}

void PanelEndGame::Fields(FieldVisitor& v) {
    v("btnReplay", btnReplay, kFieldRequired);
    v("revealDelay", revealDelay);
    v("revealDuration", revealDuration);
}

void PanelEndGame::Handlers(HandlerTable& t) {
    t.Add("EventReplay", [this] { EventReplay(); });
}

}  // namespace hs::game
