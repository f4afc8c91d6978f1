#pragma once
// The lucky wheel: a free spin on a cooldown that runs on across closing, a spin for a video,
// and a bar of spins that unlocks three bonus rewards.
#include <vector>

#include "game/game_types.h"
#include "game/screens/data_spin.h"
#include "game/screens/reward_process.h"

namespace hs::game {

/// The lucky wheel panel.
class PanelSpin : public Component {
    HS_COMPONENT(PanelSpin)

    /// The wheel that turns.
    Ref<Object> spin;
    /// The sectors, in draw order.
    std::vector<DataSpin> dataSpins;
    /// Wait between free spins, seconds.
    float totalTimeOffline = 0.0f;
    /// The free button's caption: the remaining wait, or "Spin".
    Ref<Text> txtTime;
    /// The free-spin button's image.
    Ref<Image> imgButtonSpinFree;
    /// The video-spin button's image.
    Ref<Image> imgButtonSpinVideo;
    /// Free button picture, available.
    AssetRef<Sprite> sprSpinFree;
    /// Video button picture, available.
    AssetRef<Sprite> sprSpinVideo;
    /// Either button's picture while not available.
    AssetRef<Sprite> sprNoSpin;
    /// The spin bar (fill = spins / 20).
    Ref<Image> imgBarProcess;
    /// Where the prize coins start their flight.
    Ref<Object> posAniCoin;
    /// The call-out of what the spin won ("+50!"), shown for a moment as the wheel stops.
    Ref<Text> txtPrize;
    /// The bar's bonus rewards; entries 0, 1, 2 are used.
    std::vector<RewardProcess> rewardProcess;
    /// Highlight shown while the third bonus is collectable.
    Ref<Object> lightRewardProcess;

    /// Free button: spins unless a spin or the wait is running.
    void EventSpinFree();
    /// Video button: rewarded video, then spins.
    void EventSpinVideo();
    /// Bonus icon buttons (0, 1, 2): collects a reached bonus.
    void EventGetProcess(int _index);
    /// Close button: back home unless a spin is under way.
    void EventClose();
    /// Draws a sector, turns the wheel, pays; _callBack runs when the wheel stops.
    void EventSpin(std::function<void()> _callBack);

    /// The weighted draw for a uniform value in [0, 1]: the sector whose weight band holds
    /// total x value, walking in order; the last sector when the value lands on the total.
    static int DrawSector(const std::vector<DataSpin>& probs, float value01);

    /// First set-up: buttons accepted, stored bar, bonus pulses.
    void Start() override;
    /// Opening: resumes a pending wait from the stored time.
    void OnEnable() override;
    /// Closing: stores a running wait.
    void OnDisable() override;
    void Fields(FieldVisitor& v) override;
    void Handlers(HandlerTable& t) override;

private:
    // Weighted draw of a sector index.
    int Choose(const std::vector<DataSpin>& probs);
    // Restores the pulses of collectable bonus icons.
    void UpdateProcess();
    // Stops the bonus icons' pulses at a new bar cycle.
    void ResetProcess();
    // The one-second wait countdown.
    Routine CountDownTime();
    // End of the turn: buttons back, the spin's own callback, the bar, the prize flight.
    void WheelStopped(const std::function<void()>& callBack, int prize);
    // End of the bar fill: a bonus whose threshold was reached becomes collectable.
    void BarFilled();
    // The free button and caption of an available free spin.
    void ShowFreeAvailable();
    // Pulses a bonus icon endlessly (its other tweens rewound first).
    void StartPulse(Object* icon, float scale);
    // Rewinds and ends every tween of a bonus icon, leaving its resting scale.
    void StopPulse(Object* icon);
    // Pops the call-out of a prize, and hides it again after a moment.
    void CallOutPrize(int prize);

    int reward = 0;
    float processSpin = 0.0f;
    float timeOfflineNow = 0.0f;
    bool isClickSpin = false;
    double timeSpan = 0.0;  // seconds away, from the stored time
};

}  // namespace hs::game
