#pragma once
// Scriptable stand-ins for the outside SDKs: the ad SDK records every call and raises a notice
// only when the test says; the analytics SDK records events and finishes its dependency check
// when the test says.
#include <string>
#include <vector>

#include "engine/platform/ad_sdk.h"
#include "engine/platform/analytics_sdk.h"

namespace hs::test {

/// An ad SDK whose ads are ready when the test says and whose notices the test raises.
class FakeAdSdk final : public AdSdk {
public:
    bool interstitialReady = false;  ///< what IsInterstitialReady answers; a show clears it
    bool rewardedReady = false;      ///< what IsRewardedAdReady answers; a show clears it
    std::string sdkKey;              ///< the key the game gave
    std::vector<std::string> calls;  ///< "Name" or "Name:adUnit", in order

    void SetSdkKey(const std::string& key) override;
    void InitializeSdk() override { calls.push_back("InitializeSdk"); }
    void CreateBanner(const std::string& unit, BannerPosition position) override;
    void SetBannerBackgroundColor(const std::string& unit, glm::vec4 color) override;
    void ShowBanner(const std::string& unit) override { calls.push_back("ShowBanner:" + unit); }
    void HideBanner(const std::string& unit) override { calls.push_back("HideBanner:" + unit); }
    void LoadInterstitial(const std::string& unit) override {
        calls.push_back("LoadInterstitial:" + unit);
    }
    bool IsInterstitialReady(const std::string&) const override { return interstitialReady; }
    void ShowInterstitial(const std::string& unit) override;
    void LoadRewardedAd(const std::string& unit) override {
        calls.push_back("LoadRewardedAd:" + unit);
    }
    bool IsRewardedAdReady(const std::string&) const override { return rewardedReady; }
    void ShowRewardedAd(const std::string& unit) override;

    /// How many calls start with prefix ("LoadRewardedAd").
    int Count(const std::string& prefix) const;
    BannerPosition bannerPosition = BannerPosition::Centered;
    glm::vec4 bannerColor{0.0f};

    /// An ad info for notices.
    static AdInfo Info(std::string unit, std::string network = "FakeNet",
                       std::string placement = "INTER", double revenue = 0.5);
};

/// One recorded analytics event.
struct RecordedEvent {
    std::string name;
    std::vector<AnalyticsParameter> parameters;
};

/// An analytics SDK that records events; its dependency check finishes on CompleteCheck.
class RecordingAnalytics final : public AnalyticsSdk {
public:
    std::vector<RecordedEvent> events;
    bool collectionEnabled = false;
    int checksStarted = 0;

    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
    void SetAnalyticsCollectionEnabled(bool enabled) override { collectionEnabled = enabled; }
    void LogEvent(const std::string& name) override { events.push_back({name, {}}); }
    void LogEvent(const std::string& name,
                  const std::vector<AnalyticsParameter>& parameters) override {
        events.push_back({name, parameters});
    }
    /// Finishes the pending dependency check with status (on the calling thread).
    void CompleteCheck(DependencyStatus status);
    /// The names of the events so far.
    std::vector<std::string> Names() const;

private:
    std::function<void(DependencyStatus)> pending_;
};

}  // namespace hs::test
