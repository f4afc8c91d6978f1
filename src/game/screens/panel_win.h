#pragma once
// The win screen: the skin-progress bar, the coin payout (plain, multiplied by the arrow for a
// video, or for a replay), the skin reward popup and the way back into play.
#include <map>

#include "game/game_types.h"

namespace hs::game {

class ArrowXCoinWin;

/// The stage-win and map-win panels.
class PanelWin : public Component {
    HS_COMPONENT(PanelWin)

    /// Shows "+" and coinPlus.
    Ref<Text> txtCoinPlus;
    /// The multiplied-payout button; hidden until the progress count ends.
    Ref<Object> btnRewardX2;
    /// The row holding the multiplied-payout button; it folds away once that video is watched,
    /// so the buttons below move up.
    Ref<Object> rowRewardX2;
    /// The plain collect button; hidden until the progress count ends.
    Ref<Object> btnCollect;
    /// Base coins this panel pays.
    int coinPlus = 0;
    /// The current multiplier; 1 when the panel opens, then set by the arrow.
    int reward = 1;
    /// Percentage points the skin bar gains per win.
    float valueOneProcess = 0.0f;
    /// The whole skin-progress group; hidden when no skin is left.
    Ref<Object> gojProcessSkin;
    /// Cover over the skin picture; its fill is the part not yet earned.
    Ref<Image> imgBlurProcessSkin;
    /// The target skin's picture.
    Ref<Image> imgCharProcessSkin;
    /// The progress bar (fill 0..1).
    Ref<Image> imgBarProcess;
    /// The progress as a percentage.
    Ref<Text> txtProcess;
    /// The popup that offers the finished skin.
    Ref<Object> popupRewardProcess;
    /// The skin picture in that popup.
    Ref<Image> imgRewardProcess;
    /// The multiplied amount.
    Ref<Text> txtXCoin;
    /// The multiplier arrow.
    Ref<ArrowXCoinWin> arrowXCoinWin;

    /// coinPlus times reward, within 0..INT_MAX.
    int Multiplied() const;
    /// Collect button: pays coinPlus, then goes on.
    void EventNext();
    /// Double button: rewarded video, then pays coinPlus times reward and goes on.
    void EventReward();
    /// Replay button: pays coinPlus times reward, then replays the stage just finished.
    void EventReplay();
    /// Home button: as EventNext, ending on the home panel.
    void EventHome();
    /// Popup: rewarded video, then unlocks the finished skin.
    void ClaimRewardSkin();
    /// Popup: closes without the skin.
    void NoThankRewardSkin();

    /// Opening: multiplier, popup, progress count, arrow, sound.
    void OnEnable() override;
    /// Closing: hides the buttons and clears the end-of-game flag.
    void OnDisable() override;
    /// Drops the skin pictures it made.
    void OnDestroy() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

private:
    // Interstitial, then the wipe into the (already advanced) map and stage.
    void NextGame();
    // Interstitial, then the wipe back into play in the same map.
    void EventContinue();
    // Interstitial, then the wipe into the stage just finished.
    void ReplayGame();
    // The skin-progress count, one step per frame.
    Routine RunProcess();
    // The next target skin; 0 if none.
    int SelectSkinProcess();
    // Clears every progress mark, then chooses; 0 if none.
    int ResetSkinSelectedProcess();
    // After a payout: the end-of-game panel, the next map or back into the same map; the
    // interstitial comes first only for a plain collect.
    void GoOn(bool withInterstitial);
    // The covered and uncovered steps of the wipe into the (advanced) map and stage.
    void WipeIntoMap();
    // The covered and uncovered steps of the wipe back into play in the same map.
    void WipeIntoSameMap();
    // Coin flight from the panel's position, then the payout of coins and then next.
    void PayThen(int coins, Callback next);
    // Shows the collect and multiplied-payout buttons.
    void ShowButtons();
    // After the video: "+100 x3 = 300", the total counted up from the base payout.
    Routine CountUpReward();
    // Shows a skin's picture in an image (nothing for an index outside the skins).
    void ShowSkinPicture(Image* image, int indexSkin);
    // Collect's payout and what follows it (Home shares it).
    void Collect();
    // False when a choice was made already or the skin offer has still to be shown or
    // answered (a choice made then would hide it for good).
    bool CanChoose() const;
    // Takes the card's one choice; false when it cannot be taken.
    bool Choose();

    bool isLoadHome = false;
    bool isChosen = false;          // the card answers one choice; later presses do nothing
    bool isProcessRunning = false;  // the skin bar is still counting
    Ref<Object> previewHolder_;     // dormant copies of the character for the skin pictures
    std::map<int, int> previews_;   // skin index -> picture id (0 headless)
};

}  // namespace hs::game
