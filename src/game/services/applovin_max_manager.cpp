/*
 * Puts the ad, social and analytics SDKs behind one component that outlives scene changes. Awake
 * claims the instance slot and takes over the configured key and ad units, OnEnable starts the
 * SDKs, and Start subscribes the notices, requests the first ads and finally opens the
 * ShowInterstitial gate. A show method either hands a ready ad to the SDK and stores the caller's
 * callback, or answers false at once. The SDK's notices later answer the stored callback and
 * request the next ad. Interstitials and rewarded videos have separate callback slots but share
 * one load-failure counter.
 */
#include "game/services/applovin_max_manager.h"

#include <algorithm>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/ad_config.h"
#include "engine/platform/reachability.h"
#include "engine/platform/social_sdk.h"
#include "engine/store/key_value_store.h"
#include "game/flow/constance_key_word.h"

namespace hs::game {

namespace {

// Answers a request at once; a request that is answered now is never stored.
void Answer(const std::function<void(bool)>& callback, bool success) {
    // Callers may pass an empty function; calling one would throw std::bad_function_call.
    if (callback) callback(success);
}

// Answers the request waiting for a notice and forgets it first, so each request is answered
// exactly once (the callback may start a new request that fills the slot again).
void AnswerWaiting(std::function<void(bool)>& slot, bool success) {
    std::function<void(bool)> callback = std::exchange(slot, nullptr);
    if (callback) callback(success);
}

// A shown ad's request waits for its notice; one it displaces will never get one.
void Wait(std::function<void(bool)>& slot, std::function<void(bool)> callback) {
    // The old request has to be answered before the new callback is stored; the other way round,
    // the new request would get the false.
    AnswerWaiting(slot, false);
    slot = std::move(callback);
}

// A configured value wins over the one on the component, and an empty one leaves the field alone.
// With no banner unit in the config, for example, bannerAdUnitId keeps what it had.
void Apply(std::string& field, const std::string& configured) {
    if (!configured.empty()) field = configured;
}

}  // namespace

// --- start-up -------------------------------------------------------------------------------

void ApplovinMaxManager::Awake() {
    // The test compares owning objects, so only a service on another object counts as a duplicate.
    // The whole object is destroyed, not just this component, and the slot keeps pointing at the
    // first service, which is what the guards in OnEnable and Start check.
    if (ApplovinMaxManager* live = instance.Get(); live && &live->GetObject() != &GetObject()) {
        GetEngine().Destroy(&GetObject());
        return;
    }
    instance = this;
    if (GetObject().Parent())
        LogWarn("{}: the ads service must be a root object to survive scene changes",
                GetObject().Path());
    // Requested even after the warning above, which reports a parented object but does not stop
    // the start-up.
    GetEngine().DontDestroyOnLoad(&GetObject());
    if (auto* store = GetEngine().GetService<KeyValueStore>())
        removeAds = store->GetInt("removeAds", 0);
    // The key and the ad units come from the ads config, not from the scene.
    if (auto* config = GetEngine().GetService<AdConfig>()) {
        // Start passes these ids to the SDK and OnEnable the key, so they must be final by the end
        // of Awake.
        Apply(SDK_KEY, config->sdkKey);
        Apply(bannerAdUnitId, config->bannerAdUnitId);
        Apply(interstitialAdUnitId, config->interstitialAdUnitId);
        Apply(rewardAdUnitId, config->rewardAdUnitId);
    }
}

void ApplovinMaxManager::OnEnable() {
    // A duplicate that is destroying itself starts nothing.
    if (instance.Get() != this) return;
    Init();
    InitSocialSdk();
    InitAnalytics();
}

void ApplovinMaxManager::Init() {
    AdSdk* ads = Ads();
    if (!ads) return;
    // The key must be in place before initialization begins; Awake has already replaced it with
    // the configured one.
    ads->SetSdkKey(SDK_KEY);
    ads->InitializeSdk();
    ads->notices.sdkInitialized.Subscribe(*this, [] {});
}

void ApplovinMaxManager::InitSocialSdk() {
    auto* social = GetEngine().GetService<SocialSdk>();
    if (!social) return;
    // An SDK that is already running gets no second Init, so the activation that InitCallback
    // would do happens here.
    if (social->IsInitialized()) {
        social->ActivateApp();
        return;
    }
    // The SDK keeps these callbacks for the whole run; they check that the service still lives.
    Ref<ApplovinMaxManager> self(this);
    social->Init(
        [self] {
            if (auto* m = self.Get()) m->InitCallback();
        },
        [self](bool isGameShown) {
            if (auto* m = self.Get()) m->OnHideGame(isGameShown);
        });
}

void ApplovinMaxManager::InitCallback() {
    auto* social = GetEngine().GetService<SocialSdk>();
    // The completion callback carries no result, so success is read back from the SDK.
    if (social && social->IsInitialized())
        social->ActivateApp();
    else
        LogInfo("Failed to Initialize the social SDK");
}

void ApplovinMaxManager::InitAnalytics() {
    auto* analytics = GetEngine().GetService<AnalyticsSdk>();
    if (!analytics) return;
    // The completion may run on a worker thread: it touches only the analytics SDK and the log.
    analytics->CheckAndFixDependenciesAsync([analytics](DependencyStatus status) {
        // Collection is switched on whatever the status is; an unavailable dependency only adds an
        // error to the log.
        analytics->SetAnalyticsCollectionEnabled(true);
        if (status != DependencyStatus::Available)
            LogError("Could not resolve all analytics dependencies: {} ({})",
                     DependencyStatusName(status), static_cast<int>(status));
    });
}

void ApplovinMaxManager::Start() {
    if (instance.Get() != this) return;
    InitializeBannerAds();
    InitializeRewardedAds();
    InitializeInterstitialAds();
    InitializeAdRevenuePaid();
    // The gate opens last. Until then isShowAds is false, and ShowInterstitial answers false
    // without touching the SDK.
    isShowAds = true;
}

void ApplovinMaxManager::InitializeBannerAds() {
    AdSdk* ads = Ads();
    if (!ads) return;
    // This only creates and colours the banner; putting it on screen is left to ShowBanner, which
    // checks removeAds.
    ads->CreateBanner(bannerAdUnitId, bannerPos);
    ads->SetBannerBackgroundColor(bannerAdUnitId, bannerBgColor);
}

void ApplovinMaxManager::InitializeRewardedAds() {
    if (AdSdk* ads = Ads()) {
        FullscreenAdNotices& n = ads->notices.rewarded;
        // All handlers are subscribed before the first load is requested below, so the outcome of
        // that load cannot be missed.
        n.loaded.Subscribe(*this,
                           [this](auto& unit, auto& info) { OnRewardedAdLoadedEvent(unit, info); });
        n.loadFailed.Subscribe(
            *this, [this](auto& unit, auto& error) { OnRewardedAdFailedEvent(unit, error); });
        n.displayed.Subscribe(
            *this, [this](auto& unit, auto& info) { OnRewardedAdDisplayedEvent(unit, info); });
        n.clicked.Subscribe(
            *this, [this](auto& unit, auto& info) { OnRewardedAdClickedEvent(unit, info); });
        n.hidden.Subscribe(*this,
                           [this](auto& unit, auto& info) { OnRewardedAdHiddenEvent(unit, info); });
        n.displayFailed.Subscribe(*this, [this](auto& unit, auto& error, auto& info) {
            OnRewardedAdFailedToDisplayEvent(unit, error, info);
        });
        ads->notices.rewardReceived.Subscribe(*this, [this](auto& unit, auto& reward, auto& info) {
            OnRewardedAdReceivedRewardEvent(unit, reward, info);
        });
    }
    // Needs no check of its own, as LoadRewardedAd does nothing without an SDK.
    LoadRewardedAd();
}

void ApplovinMaxManager::InitializeInterstitialAds() {
    if (AdSdk* ads = Ads()) {
        FullscreenAdNotices& n = ads->notices.interstitial;
        n.loaded.Subscribe(
            *this, [this](auto& unit, auto& info) { OnInterstitialLoadedEvent(unit, info); });
        n.loadFailed.Subscribe(
            *this, [this](auto& unit, auto& error) { OnInterstitialFailedEvent(unit, error); });
        n.displayed.Subscribe(
            *this, [this](auto& unit, auto& info) { OnInterstitialDisplayedEvent(unit, info); });
        n.clicked.Subscribe(
            *this, [this](auto& unit, auto& info) { OnInterstitialClickedEvent(unit, info); });
        // This notice ends an interstitial request with true; displayFailed below ends it with
        // false.
        n.hidden.Subscribe(
            *this, [this](auto& unit, auto& info) { OnInterstitialDismissedEvent(unit, info); });
        n.displayFailed.Subscribe(*this, [this](auto& unit, auto& error, auto& info) {
            OnInterstitialAdFailedToDisplayEvent(unit, error, info);
        });
    }
    LoadInterstitial();
}

void ApplovinMaxManager::InitializeAdRevenuePaid() {
    AdSdk* ads = Ads();
    if (!ads) return;
    // One handler serves all three ad kinds, so their revenue reaches analytics as the same event
    // with the same parameters.
    auto revenue = [this](auto& unit, auto& info) { OnAdRevenuePaidEvent(unit, info); };
    ads->notices.interstitial.revenuePaid.Subscribe(*this, revenue);
    ads->notices.rewarded.revenuePaid.Subscribe(*this, revenue);
    ads->notices.bannerRevenuePaid.Subscribe(*this, revenue);
}

// --- banner ---------------------------------------------------------------------------------

void ApplovinMaxManager::ShowBanner() {
    // Hiding here, rather than just returning, also removes a banner that was already showing when
    // removeAds became nonzero.
    if (removeAds != 0) {
        HideBanner();
        return;
    }
    if (AdSdk* ads = Ads()) ads->ShowBanner(bannerAdUnitId);
}

void ApplovinMaxManager::HideBanner() {
    if (AdSdk* ads = Ads()) ads->HideBanner(bannerAdUnitId);
}

// --- interstitials --------------------------------------------------------------------------

void ApplovinMaxManager::ShowInterstitial(std::function<void(bool)> callback) {
    // A closed gate or removed ads refuse the request without asking for a load.
    if (!isShowAds || removeAds != 0) {
        Answer(callback, false);
        return;
    }
    AdSdk* ads = Ads();
    // With no ad ready the gate stays open, so a later call can succeed as soon as the requested
    // load has finished.
    if (!ads || !ads->IsInterstitialReady(interstitialAdUnitId)) {
        Answer(callback, false);
        LoadInterstitial();
        return;
    }
    // Closed before Wait, because Wait may run a displaced callback; if that calls
    // ShowInterstitial again, it is refused instead of showing a second ad.
    isShowAds = false;
    // The gap is counted from showing the ad, not from closing it. With timeDelayAds at 20, a call
    // 15 seconds after this one is answered false.
    Invoke("checkTimeShowAds", timeDelayAds, [this] { checkTimeShowAds(); });
    Wait(interCallback, std::move(callback));
    ads->ShowInterstitial(interstitialAdUnitId);
    SendEvent(ConstanceKeyWord::KeyShowAdsInter);
    // The first interstitial shown here opens the ShowInterstitialButton gate, which starts
    // closed. Later ones leave that gate alone, so from then on only its own timer reopens it.
    if (!isShowFirstAds) {
        isShowAdsButton = true;
        isShowFirstAds = true;
    }
}

void ApplovinMaxManager::ShowInterstitialButton(std::function<void(bool)> callback) {
    // This path ignores isShowAds and does not close it, so the two gates run independently. They
    // still share interCallback, and Wait answers false to a request that is displaced.
    if (isShowAdsButton && removeAds == 0) {
        AdSdk* ads = Ads();
        if (ads && ads->IsInterstitialReady(interstitialAdUnitId)) {
            isShowAdsButton = false;
            Invoke("checkTimeShowAdsButton", 30.0f, [this] { checkTimeShowAdsButton(); });
            Wait(interCallback, std::move(callback));
            ads->ShowInterstitial(interstitialAdUnitId);
            // Returning here keeps the callback, already moved into the slot, from reaching the
            // Answer below.
            return;
        }
        LoadInterstitial();
    }
    // Reached when the gate is closed, when ads are removed and when no ad is ready; only the last
    // case has requested a load.
    Answer(callback, false);
}

void ApplovinMaxManager::checkTimeShowAds() {
    isShowAds = true;
}
void ApplovinMaxManager::checkTimeShowAdsButton() {
    isShowAdsButton = true;
}

void ApplovinMaxManager::LoadInterstitial() {
    if (AdSdk* ads = Ads()) ads->LoadInterstitial(interstitialAdUnitId);
}

void ApplovinMaxManager::OnInterstitialLoadedEvent(const std::string&, const AdInfo&) {
    // The counter is shared, so a loaded interstitial also resets the delay for rewarded videos.
    retryAttempt = 0;
}

void ApplovinMaxManager::OnInterstitialFailedEvent(const std::string&, const AdError&) {
    RetryLoad("LoadInterstitial", &ApplovinMaxManager::LoadInterstitial);
}

void ApplovinMaxManager::OnInterstitialDisplayedEvent(const std::string&, const AdInfo&) {}
void ApplovinMaxManager::OnInterstitialClickedEvent(const std::string&, const AdInfo&) {}

void ApplovinMaxManager::OnInterstitialDismissedEvent(const std::string&, const AdInfo&) {
    // True means only that the ad was shown and closed; clicks play no part in it.
    AnswerWaiting(interCallback, true);
    LoadInterstitial();
}

void ApplovinMaxManager::OnInterstitialAdFailedToDisplayEvent(const std::string&, const AdError&,
                                                              const AdInfo&) {
    // The error event is sent only when the device is known to be offline. With no reachability
    // service, or with a connection, the failure is just logged.
    auto* reachability = GetEngine().GetService<Reachability>();
    if (reachability && !reachability->IsReachable())
        SendEvent(ConstanceKeyWord::KeyShowAdsInterErr);
    LoadInterstitial();
    AnswerWaiting(interCallback, false);
    LogInfo("AdFailedToDisplay");
}

// --- rewarded videos ------------------------------------------------------------------------

void ApplovinMaxManager::ShowRewardedAd(std::function<void(bool)> callback) {
    AdSdk* ads = Ads();
    // Neither removeAds nor the interstitial gates are consulted, so rewarded videos stay
    // available after ads are removed.
    if (ads && ads->IsRewardedAdReady(rewardAdUnitId)) {
        // A video closed early answers nothing, so the one it displaces is dropped unanswered.
        rewardCallback = std::move(callback);
        ads->ShowRewardedAd(rewardAdUnitId);
        SendEvent(ConstanceKeyWord::KeyShowAdsReward);
        return;
    }
    LoadRewardedAd();
    Answer(callback, false);
}

// Registers no request of its own: a reward earned here answers whatever callback is still stored,
// or nobody when the slot is empty.
void ApplovinMaxManager::ShowVideo() {
    AdSdk* ads = Ads();
    if (ads && ads->IsRewardedAdReady(rewardAdUnitId))
        ads->ShowRewardedAd(rewardAdUnitId);
    else
        LoadRewardedAd();
}

void ApplovinMaxManager::LoadRewardedAd() {
    if (AdSdk* ads = Ads()) ads->LoadRewardedAd(rewardAdUnitId);
}

void ApplovinMaxManager::OnRewardedAdLoadedEvent(const std::string&, const AdInfo&) {
    retryAttempt = 0;
}

void ApplovinMaxManager::OnRewardedAdFailedEvent(const std::string&, const AdError&) {
    RetryLoad("LoadRewardedAd", &ApplovinMaxManager::LoadRewardedAd);
}

void ApplovinMaxManager::OnRewardedAdDisplayedEvent(const std::string&, const AdInfo&) {}
void ApplovinMaxManager::OnRewardedAdClickedEvent(const std::string&, const AdInfo&) {}

void ApplovinMaxManager::OnRewardedAdHiddenEvent(const std::string&, const AdInfo&) {
    // Sets normal speed outright, whatever the scale was before, so a pause left by OnHideGame
    // ends here too.
    GetEngine().GetClock().SetTimeScale(1.0f);
    LoadRewardedAd();
}

void ApplovinMaxManager::OnRewardedAdFailedToDisplayEvent(const std::string&, const AdError&,
                                                          const AdInfo&) {
    LoadRewardedAd();
}

void ApplovinMaxManager::OnRewardedAdReceivedRewardEvent(const std::string&, const AdReward&,
                                                         const AdInfo&) {
    LoadRewardedAd();
    // The slot is emptied as it is answered, so a repeated notice cannot grant the same request
    // twice.
    AnswerWaiting(rewardCallback, true);
    SendEvent(ConstanceKeyWord::KeyCompleteAdsReward);
}

// --- shared ---------------------------------------------------------------------------------

void ApplovinMaxManager::RetryLoad(const char* loadName, void (ApplovinMaxManager::*load)()) {
    ++retryAttempt;
    // Only the exponent is capped, while the counter keeps growing. The lower bound matters
    // because retryAttempt is an exposed field, and shifting by a negative count is undefined.
    const int exponent = std::clamp(retryAttempt, 0, 6);
    // The delay doubles with each failure in a row. After a successful load the waits are 2, 4, 8,
    // 16, 32 and 64 seconds, then stay at 64. From the initial counter of 3, the first failure
    // makes it 4 and waits 16.
    Invoke(loadName, static_cast<float>(1 << exponent), [this, load] { (this->*load)(); });
}

void ApplovinMaxManager::OnAdRevenuePaidEvent(const std::string&, const AdInfo& adInfo) {
    SendEvent("ad_impression", {{"ad_platform", std::string("AppLovin")},
                                {"ad_source", adInfo.networkName},
                                {"ad_unit_name", adInfo.adUnitIdentifier},
                                {"ad_format", adInfo.placement},
                                {"value", adInfo.revenue},
                                {"currency", std::string("USD")}});
}

void ApplovinMaxManager::OnHideGame(bool isGameShown) {
    // Resuming sets the scale to 1 rather than restoring an earlier value.
    GetEngine().GetClock().SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

// The service is looked up on each call instead of being cached, and callers must handle nullptr.
// The flag keeps a missing SDK from logging on every call.
AdSdk* ApplovinMaxManager::Ads() {
    AdSdk* ads = GetEngine().GetService<AdSdk>();
    if (!ads)
        LogOnce(warnedNoSdk_, LogLevel::Warn,
                fmt::format("{}: no ad SDK is installed; no ads are shown", GetObject().Path()));
    return ads;
}

void ApplovinMaxManager::SendEvent(const char* name,
                                   const std::vector<AnalyticsParameter>& parameters) {
    auto* analytics = GetEngine().GetService<AnalyticsSdk>();
    // Events are dropped silently without an analytics SDK, so callers need no check.
    if (!analytics) return;
    if (parameters.empty())
        analytics->LogEvent(name);
    else
        analytics->LogEvent(name, parameters);
}

void ApplovinMaxManager::Fields(FieldVisitor& v) {
    // SDK_KEY is deliberately absent: it comes from the ads config and the console never shows it.
    v("bannerAdUnitId", bannerAdUnitId);
    v("bannerPos", bannerPos);
    v("bannerBgColor", bannerBgColor);
    v("interstitialAdUnitId", interstitialAdUnitId);
    v("retryAttempt", retryAttempt);
    v("rewardAdUnitId", rewardAdUnitId);
    // Awake overwrites this from the key-value store when there is one.
    v("removeAds", removeAds);
    v("timeDelayAds", timeDelayAds);
    v("isShowAds", isShowAds);
    v("isShowAdsButton", isShowAdsButton);
    v("isShowFirstAds", isShowFirstAds);
}

}  // namespace hs::game
