#pragma once
// The pause card over a paused game: resume, settings, home. The engine's pause stops the clock
// and gates play input; this card only says when a pause may start (during play, with the HUD
// up) and shows itself while the game is paused.
#include "game/game_types.h"

namespace hs::game {

/// The card shown while the game is paused.
class PanelPause : public Component {
    HS_COMPONENT(PanelPause)

    static inline Ref<PanelPause> instance;
    /// The card and its dim background, shown while paused.
    Ref<Object> card;

    /// Resume button: the game runs on.
    void EventResume();
    /// Settings button: the settings popup over the card.
    void EventSettings();
    /// Home button: resumes and takes the HUD home button's way home.
    void EventHome();

    /// Joins the engine's pause.
    void Awake() override;
    /// Leaves it; a pause in force ends with the card.
    void OnDestroy() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

    /// A pause may start: the game is being played, the HUD is up and no popup covers it.
    static bool CanPause();
};

}  // namespace hs::game
