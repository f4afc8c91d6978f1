/*
 * Writes the ad calls down as strings in one ordered list and holds a dependency check open until
 * the test ends it. Showing a full-screen ad clears its ready flag, so the test must set the flag
 * again before the next one.
 */
#include "support/fake_sdks.h"

#include <algorithm>

namespace hs::test {

void FakeAdSdk::SetSdkKey(const std::string& key) {
    sdkKey = key;
    calls.push_back("SetSdkKey");
}

void FakeAdSdk::CreateBanner(const std::string& unit, BannerPosition position) {
    bannerPosition = position;
    calls.push_back("CreateBanner:" + unit);
}

void FakeAdSdk::SetBannerBackgroundColor(const std::string& unit, glm::vec4 color) {
    bannerColor = color;
    calls.push_back("SetBannerBackgroundColor:" + unit);
}

void FakeAdSdk::ShowInterstitial(const std::string& unit) {
    interstitialReady = false;
    calls.push_back("ShowInterstitial:" + unit);
}

void FakeAdSdk::ShowRewardedAd(const std::string& unit) {
    rewardedReady = false;
    calls.push_back("ShowRewardedAd:" + unit);
}

int FakeAdSdk::Count(const std::string& prefix) const {
    // rfind from position 0 can match only at the start, so this is a prefix test:
    // "LoadRewardedAd" counts "LoadRewardedAd:a".
    return int(std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

AdInfo FakeAdSdk::Info(std::string unit, std::string network, std::string placement,
                       double revenue) {
    return {.adUnitIdentifier = std::move(unit),
            .networkName = std::move(network),
            .placement = std::move(placement),
            .creativeIdentifier = "creative-1",
            .revenue = revenue};
}

void RecordingAnalytics::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    ++checksStarted;
    pending_ = std::move(done);
}

void RecordingAnalytics::CompleteCheck(DependencyStatus status) {
    // The callback is taken out before it runs, so it may start a new check without losing it, and
    // a second CompleteCheck does nothing.
    auto done = std::move(pending_);
    pending_ = nullptr;
    if (done) done(status);
}

std::vector<std::string> RecordingAnalytics::Names() const {
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.name);
    return names;
}

}  // namespace hs::test
