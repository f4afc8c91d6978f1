#include "game/services/applovin_max_manager.h"
// Placeholder bodies until this class is built; every one is marked "not built yet".
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace hs::game {

void ApplovinMaxManager::ShowRewardedAd(std::function<void(bool)> callback) {}  // not built yet
void ApplovinMaxManager::ShowInterstitial(std::function<void(bool)> callback) {}  // not built yet
void ApplovinMaxManager::ShowInterstitialButton(std::function<void(bool)> callback) {}  // not built yet
void ApplovinMaxManager::ShowBanner() {}  // not built yet
void ApplovinMaxManager::HideBanner() {}  // not built yet
void ApplovinMaxManager::ShowVideo() {}  // not built yet
void ApplovinMaxManager::LoadInterstitial() {}  // not built yet
void ApplovinMaxManager::LoadRewardedAd() {}  // not built yet
void ApplovinMaxManager::checkTimeShowAds() {}  // not built yet
void ApplovinMaxManager::checkTimeShowAdsButton() {}  // not built yet
void ApplovinMaxManager::OnInterstitialLoadedEvent(const std::string& adUnitId, const AdInfo& adInfo) {}  // not built yet
void ApplovinMaxManager::OnInterstitialFailedEvent(const std::string& adUnitId, const AdError& error) {}  // not built yet
void ApplovinMaxManager::OnInterstitialDisplayedEvent(const std::string& adUnitId, const AdInfo& adInfo) {}  // not built yet
void ApplovinMaxManager::OnInterstitialClickedEvent(const std::string& adUnitId, const AdInfo& adInfo) {}  // not built yet
void ApplovinMaxManager::OnInterstitialDismissedEvent(const std::string& adUnitId, const AdInfo& adInfo) {}  // not built yet
void ApplovinMaxManager::OnRewardedAdLoadedEvent(const std::string& adUnitId, const AdInfo& adInfo) {}  // not built yet
void ApplovinMaxManager::OnRewardedAdFailedEvent(const std::string& adUnitId, const AdError& error) {}  // not built yet
void ApplovinMaxManager::OnRewardedAdDisplayedEvent(const std::string& adUnitId, const AdInfo& adInfo) {}  // not built yet
void ApplovinMaxManager::OnRewardedAdClickedEvent(const std::string& adUnitId, const AdInfo& adInfo) {}  // not built yet
void ApplovinMaxManager::OnRewardedAdHiddenEvent(const std::string& adUnitId, const AdInfo& adInfo) {}  // not built yet
void ApplovinMaxManager::OnAdRevenuePaidEvent(const std::string& adUnitId, const AdInfo& adInfo) {}  // not built yet
void ApplovinMaxManager::OnHideGame(bool isGameShown) {}  // not built yet
void ApplovinMaxManager::InitCallback() {}  // not built yet
void ApplovinMaxManager::Awake() {}  // not built yet
void ApplovinMaxManager::OnEnable() {}  // not built yet
void ApplovinMaxManager::Start() {}  // not built yet
void ApplovinMaxManager::Fields(FieldVisitor& v) {}  // not built yet
void ApplovinMaxManager::Init() {}  // not built yet
void ApplovinMaxManager::InitSocialSdk() {}  // not built yet
void ApplovinMaxManager::InitAnalytics() {}  // not built yet
void ApplovinMaxManager::InitializeBannerAds() {}  // not built yet
void ApplovinMaxManager::InitializeRewardedAds() {}  // not built yet
void ApplovinMaxManager::InitializeInterstitialAds() {}  // not built yet
void ApplovinMaxManager::InitializeAdRevenuePaid() {}  // not built yet

}  // namespace hs::game
