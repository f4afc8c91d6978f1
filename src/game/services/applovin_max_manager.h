#pragma once
// The ads and analytics service: banner, interstitials with a minimum gap, rewarded videos with
// a retry back-off, revenue events; survives scene changes.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/platform/ad_sdk.h"
#include "engine/platform/analytics_sdk.h"
#include "game/game_types.h"

namespace hs::game {

/// Where the banner is anchored (the ad SDK's positions).
using BannerPosition = hs::BannerPosition;
/// What an ad notice tells about the ad.
using AdInfo = hs::AdInfo;
/// Why an ad failed to load or display.
using AdError = hs::AdError;
/// The reward a rewarded video grants.
using AdReward = hs::AdReward;

/// Shows ads and sends analytics; reached through its instance slot.
class ApplovinMaxManager : public Component {
    HS_COMPONENT(ApplovinMaxManager)

    /// The ad SDK key; configuration, never logged.
    std::string SDK_KEY;
    /// Ad unit of the banner.
    std::string bannerAdUnitId = "YOUR_BANNER_AD_UNIT_ID";
    /// Where the banner is anchored.
    BannerPosition bannerPos = BannerPosition::TopCenter;
    /// Banner background colour.
    glm::vec4 bannerBgColor{1.0f, 1.0f, 1.0f, 1.0f};
    /// Ad unit of interstitials.
    std::string interstitialAdUnitId = "YOUR_AD_UNIT_ID";
    /// Load-failure counter of both ad kinds; drives the retry back-off.
    int retryAttempt = 3;
    /// Ad unit of rewarded videos.
    std::string rewardAdUnitId = "YOUR_AD_UNIT_ID";
    /// The one live service.
    static inline Ref<ApplovinMaxManager> instance;
    /// Nonzero: no banner and no interstitials.
    int removeAds = 0;
    /// Minimum game time between two interstitials shown by ShowInterstitial, seconds.
    float timeDelayAds = 0.0f;

    /// Shows a rewarded video; callback(true) when the reward arrives, false when none is ready.
    void ShowRewardedAd(std::function<void(bool)> callback);
    /// Shows an interstitial; callback exactly once: true when closed, false otherwise.
    void ShowInterstitial(std::function<void(bool)> callback);
    /// As ShowInterstitial, under its own 30 s gate.
    void ShowInterstitialButton(std::function<void(bool)> callback);
    /// Shows the banner, or hides it when ads are removed.
    void ShowBanner();
    /// Hides the banner.
    void HideBanner();
    /// Shows a rewarded video without replacing the reward callback.
    void ShowVideo();

    /// Delayed and internal: loads an interstitial.
    void LoadInterstitial();
    /// Delayed and internal: loads a rewarded video.
    void LoadRewardedAd();
    /// Delayed: reopens the ShowInterstitial gate.
    void checkTimeShowAds();
    /// Delayed: reopens the ShowInterstitialButton gate.
    void checkTimeShowAdsButton();

    // --- ad SDK notices ----------------------------------------------------------------
    /// Interstitial loaded.
    void OnInterstitialLoadedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    /// Interstitial failed to load.
    void OnInterstitialFailedEvent(const std::string& adUnitId, const AdError& error);
    /// Interstitial displayed.
    void OnInterstitialDisplayedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    /// Interstitial clicked.
    void OnInterstitialClickedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    /// Interstitial closed.
    void OnInterstitialDismissedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    /// Interstitial failed to display.
    void OnInterstitialAdFailedToDisplayEvent(const std::string& adUnitId, const AdError& error,
                                              const AdInfo& adInfo);
    /// Rewarded video loaded.
    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    /// Rewarded video failed to load.
    void OnRewardedAdFailedEvent(const std::string& adUnitId, const AdError& error);
    /// Rewarded video displayed.
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    /// Rewarded video clicked.
    void OnRewardedAdClickedEvent(const std::string& adUnitId, const AdInfo& adInfo);
    /// Rewarded video closed, with or without reward.
    void OnRewardedAdHiddenEvent(const std::string& adUnitId, const AdInfo& adInfo);
    /// Rewarded video failed to display.
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const AdError& error,
                                          const AdInfo& adInfo);
    /// Rewarded video's reward granted.
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const AdReward& reward,
                                         const AdInfo& adInfo);
    /// Revenue paid for any ad kind: the "ad_impression" event.
    void OnAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& adInfo);
    /// Social SDK hide callback: pauses the game clock while hidden.
    void OnHideGame(bool isGameShown);
    /// Social SDK start-up completion.
    void InitCallback();

    /// Keeps one instance, survives scene changes, reads removeAds.
    void Awake() override;
    /// Starts the ad, social and analytics SDKs.
    void OnEnable() override;
    /// Creates the banner, subscribes the notices, loads the first ads.
    void Start() override;
    /// Declares the configuration fields and readable working fields.
    void Fields(FieldVisitor& v) override;

private:
    void Init();
    void InitSocialSdk();
    void InitAnalytics();
    void InitializeBannerAds();
    void InitializeRewardedAds();
    void InitializeInterstitialAds();
    void InitializeAdRevenuePaid();
    // The ad SDK service, or nullptr (logged once).
    AdSdk* Ads();
    // Sends an analytics event when an analytics SDK is installed.
    void SendEvent(const char* name, const std::vector<AnalyticsParameter>& parameters = {});
    // The shared retry back-off: counts the failure and schedules the load by its name.
    void RetryLoad(const char* loadName, void (ApplovinMaxManager::*load)());

    std::function<void(bool)> rewardCallback;  // the shown video's request until its reward
    std::function<void(bool)> interCallback;   // the shown interstitial's request until it ends
    bool isShowAds = false;
    bool isShowAdsButton = false;
    bool isShowFirstAds = false;
    bool warnedNoSdk_ = false;
};

}  // namespace hs::game
