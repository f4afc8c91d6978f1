#pragma once
// The local ad network behind the ad SDK seam: house ads really shown in the game. Loads take
// loadSeconds of real time and fill at fillRate (the engine's seeded random source); a banner
// sits at its anchor; an interstitial is a full-screen house ad that can be closed after a short
// wait; a rewarded video is a full-screen countdown that grants its reward at the end and can be
// closed early without it. Impressions pay revenue notices.
//
// Notices are raised in the network's LateFrame, never inside the call that caused them, the
// way a real SDK posts them back to the main thread. Timers run on real (unscaled) time, so ads
// keep going while the game clock is paused.
//
// A presenter draws the view: the UI overlays (house_ad_overlays.h) as soon as the UI system
// is installed, nothing in a bare engine. The automation
// console steers the network through ConsoleCommand.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/ad_config.h"
#include "engine/platform/ad_sdk.h"

namespace hs {

/// What the house-ad overlays should show now.
struct HouseAdView {
    /// Which full-screen ad is up.
    enum class Fullscreen { None, Interstitial, Rewarded };

    bool bannerVisible = false;
    BannerPosition bannerPosition = BannerPosition::TopCenter;
    glm::vec4 bannerColor{1.0f};
    std::string bannerCreative;
    Fullscreen fullscreen = Fullscreen::None;
    std::string creative;   ///< the full-screen ad's creative
    float secondsLeft = 0;  ///< rewarded: until the reward; interstitial: until it can close
    bool canClose = false;  ///< the close button works (a rewarded video's closes it early)
};

class LocalAdNetwork;

/// Draws the network's view.
class HouseAdPresenter {
public:
    virtual ~HouseAdPresenter() = default;
    /// Called every frame with the current view.
    virtual void Present(const HouseAdView& view) = 0;
};

/// The local ad network; an AdSdk service and a per-frame system.
class LocalAdNetwork final : public AdSdk, public EngineSystem {
public:
    LocalAdNetwork(Engine& engine, LocalAdNetworkSettings settings);
    ~LocalAdNetwork() override;

    // --- AdSdk -----------------------------------------------------------------------------
    void SetSdkKey(const std::string& key) override { sdkKey_ = key; }
    void InitializeSdk() override;
    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& adUnitId, glm::vec4 color) override;
    void ShowBanner(const std::string& adUnitId) override;
    void HideBanner(const std::string& adUnitId) override;
    void LoadInterstitial(const std::string& adUnitId) override { Load(interstitials_, adUnitId); }
    bool IsInterstitialReady(const std::string& adUnitId) const override;
    void ShowInterstitial(const std::string& adUnitId) override;
    void LoadRewardedAd(const std::string& adUnitId) override { Load(rewarded_, adUnitId); }
    bool IsRewardedAdReady(const std::string& adUnitId) const override;
    void ShowRewardedAd(const std::string& adUnitId) override;

    /// Advances loads, the shown ad and the banner, raises due notices, presents the view.
    void LateFrame(float dt) override;

    // --- the player (overlay buttons) --------------------------------------------------------
    /// The close button: closes an interstitial once its wait is over, a rewarded video early.
    void PressClose();
    /// A click on the full-screen ad itself (the clicked notice).
    void PressAd();

    // --- steering (automation console, tests) -----------------------------------------------
    /// Turns fill on (loads fill at fillRate) or off (every load fails).
    void SetFill(bool fill) { settings_.fill = fill; }
    /// Ends the rewarded video now with its reward; false when none is showing.
    bool CompleteRewardedVideo();
    /// Closes the rewarded video now without its reward; false when none is showing.
    bool CloseRewardedVideo();
    /// Closes the interstitial now, wait or not; false when none is showing.
    bool CloseInterstitial();
    /// Runs one console command: "fill on|off", "reward complete|close", "inter close",
    /// "status". Returns the reply; a reply starting with "error:" means it was not understood.
    std::string ConsoleCommand(std::string_view command);

    const HouseAdView& View() const { return view_; }
    const LocalAdNetworkSettings& Settings() const { return settings_; }
    bool IsInitialized() const { return initialized_; }
    bool HasSdkKey() const { return !sdkKey_.empty(); }
    /// Replaces the presenter (nullptr: nothing is drawn).
    void SetPresenter(std::unique_ptr<HouseAdPresenter> presenter) {
        presenter_ = std::move(presenter);
        autoPresenter_ = false;
    }
    /// The presenter in use (the UI overlays once the UI system is there), or nullptr.
    HouseAdPresenter* Presenter() const { return presenter_.get(); }

private:
    enum class Kind { Interstitial, Rewarded };
    struct Slot {
        bool loading = false;
        float loadLeft = 0;
        bool ready = false;
    };
    struct Showing {
        Kind kind;
        std::string unit;
        AdInfo info;
        float elapsed = 0;
    };
    struct Banner {
        BannerPosition position = BannerPosition::TopCenter;
        glm::vec4 color{1.0f};
        bool shown = false;
        float sinceImpression = 0;
        AdInfo info;
    };

    void Load(std::map<std::string, Slot>& slots, const std::string& unit);
    void Show(Kind kind, const std::string& unit);
    void AdvanceLoads(Kind kind, float dt);
    void AdvanceShowing(float dt);
    void AdvanceBanners(float dt);
    void Finish(bool rewarded);
    void BannerImpression(const std::string& unit, Banner& banner);
    AdInfo MakeInfo(Kind kind, const std::string& unit);
    FullscreenAdNotices& NoticesOf(Kind kind) {
        return kind == Kind::Interstitial ? notices.interstitial : notices.rewarded;
    }
    void Post(std::function<void()> notice) { queued_.push_back(std::move(notice)); }
    void UpdateView();

    Engine& engine_;
    LocalAdNetworkSettings settings_;
    std::string sdkKey_;  // a secret: never logged
    bool initialized_ = false;
    std::map<std::string, Slot> interstitials_;
    std::map<std::string, Slot> rewarded_;
    std::map<std::string, Banner> banners_;
    std::optional<Showing> showing_;
    std::vector<std::function<void()>> queued_;
    int served_ = 0;  // creatives numbered in serving order
    HouseAdView view_;
    std::unique_ptr<HouseAdPresenter> presenter_;
    bool autoPresenter_ = true;
};

}  // namespace hs
