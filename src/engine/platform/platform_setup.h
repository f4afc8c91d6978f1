#pragma once
// Wiring the platform module into an engine: the local stand-ins for the outside SDKs the game's
// ad service talks to (the ad config, the local ad network, the analytics SDK, the social SDK
// and the reachability query).
#include <filesystem>
#include <optional>

namespace hs {

class Engine;
class LocalAdNetwork;
struct LocalAdNetworkSettings;

/// Where the local SDKs read and write.
struct LocalSdkDesc {
    std::filesystem::path contentDir;  ///< holds config/ads.json
    /// The user's data dir: ads.json there overrides the content's, events go to
    /// analytics.jsonl there. Without one, events are kept in memory.
    std::optional<std::filesystem::path> dataDir;
};

/// Installs AdConfig, AdSdk (LocalAdNetwork), AnalyticsSdk (LocalAnalytics), SocialSdk
/// (LocalSocialSdk) and Reachability as engine services.
void InstallLocalSdks(Engine& engine, const LocalSdkDesc& desc);

/// Installs a LocalAdNetwork as the AdSdk service and a system; with the UI system installed
/// it also gets the on-screen overlays.
LocalAdNetwork& InstallLocalAdNetwork(Engine& engine, const LocalAdNetworkSettings& settings);

}  // namespace hs
