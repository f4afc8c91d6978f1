#pragma once
// The ad service's configuration: the ad SDK key, the three ad unit ids and the local ad
// network's settings. Read from <content>/config/ads.json, then from ads.json in the data dir,
// whose keys override the content's. The SDK key is a secret: no message ever quotes it.
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/result.h"

namespace hs {

/// How the local ad network behaves.
struct LocalAdNetworkSettings {
    bool fill = true;                     ///< false: every load fails with "no fill"
    float fillRate = 0.9f;                ///< chance that a load fills, 0..1
    float loadSeconds = 1.5f;             ///< time a load takes (real time)
    float interstitialCloseDelay = 3.0f;  ///< seconds before an interstitial can be closed
    float rewardedSeconds = 5.0f;         ///< length of a rewarded video
    float bannerRefreshSeconds = 30.0f;   ///< a shown banner pays an impression this often
    std::string networkName = "HouseAds";
    double bannerRevenue = 0.0002;  ///< USD per impression
    double interstitialRevenue = 0.004;
    double rewardedRevenue = 0.012;
    std::string rewardLabel = "coins";
    int rewardAmount = 1;
};

/// Everything in ads.json.
struct AdConfig {
    std::string sdkKey;          ///< empty: not configured
    std::string bannerAdUnitId;  ///< empty: keep the service's own value
    std::string interstitialAdUnitId;
    std::string rewardAdUnitId;
    LocalAdNetworkSettings network;
};

/// Reads one config file over base: keys present replace base's values. An error names the
/// file and the key and what was expected.
Result<AdConfig> ReadAdConfig(const std::filesystem::path& file, AdConfig base);

/// The content's config, then the data dir's over it. Missing files are fine; a bad file is
/// logged and skipped, keeping what was read before it.
AdConfig LoadAdConfig(const std::filesystem::path& contentDir,
                      const std::optional<std::filesystem::path>& dataDir);

}  // namespace hs
