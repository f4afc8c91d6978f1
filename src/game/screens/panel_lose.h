#pragma once
// The lose screen: replay, skip for a video, continue from the last marker for a video, home.
#include "game/game_types.h"

namespace hs::game {

/// The panel shown after a death.
class PanelLose : public Component {
    HS_COMPONENT(PanelLose)

    /// A label on the panel (never set by code).
    Ref<Text> txtCoinPlus;
    /// The continue button; shown only when a mid-stage marker was touched.
    Ref<Object> btnContinue;
    /// The skip button; withheld on the last stage of the last map, which has nothing after it.
    Ref<Object> btnSkip;

    /// Replay button: interstitial, then the wipe back to the start of the stage.
    void EventReplay();
    /// Skip button: rewarded video, then the wipe into the next stage.
    void EventSkip();
    /// Continue button: rewarded video, then the wipe back to the last marker.
    void EventContinue();
    /// Home button: as EventReplay, ending on the home panel.
    void EventHome();

    /// Opening: camera cuts, sound, continue button.
    void OnEnable() override;
    /// Closing: hides the continue button.
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

    /// False on the last stage of the last map, where a skip would step past the map list.
    bool CanSkip() const;

private:
    // Moves the current position (and the frontier when playing at it) one stage on.
    void SkipStage();
    // The interstitial, then the wipe back to the start of the stage (or home).
    void Replay();
    // Takes the card's one choice; false when a choice was made already.
    bool Choose();

    bool isLoadHome = false;
    bool isChosen = false;  // the card answers one choice; later presses do nothing
};

}  // namespace hs::game
