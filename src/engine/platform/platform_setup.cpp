/*
 * Builds the local ad, analytics, social and reachability objects and registers each with the
 * engine under its interface type. The ad config is loaded first because its network settings go
 * to the ad network, and the data dir decides whether analytics go to a file or stay in memory.
 */
#include "engine/platform/platform_setup.h"

#include <memory>

#include "engine/core/engine.h"
#include "engine/platform/ad_config.h"
#include "engine/platform/analytics_sdk.h"
#include "engine/platform/local_ad_network.h"
#include "engine/platform/reachability.h"
#include "engine/platform/social_sdk.h"

namespace hs {

LocalAdNetwork& InstallLocalAdNetwork(Engine& engine, const LocalAdNetworkSettings& settings) {
    auto network = std::make_unique<LocalAdNetwork>(engine, settings);
    // Taken before the move empties network; the object itself stays where it is, so the reference
    // also serves AddSystem and the caller.
    LocalAdNetwork& ref = *network;
    engine.SetService<AdSdk>(std::move(network));
    engine.AddSystem(&ref, SystemOrder::LocalAdNetwork);
    return ref;
}

void InstallLocalSdks(Engine& engine, const LocalSdkDesc& desc) {
    AdConfig& config =
        engine.SetService(std::make_unique<AdConfig>(LoadAdConfig(desc.contentDir, desc.dataDir)));
    InstallLocalAdNetwork(engine, config.network);
    std::unique_ptr<AnalyticsSink> sink;
    if (desc.dataDir)
        sink = std::make_unique<FileAnalyticsSink>(*desc.dataDir / "analytics.jsonl");
    else
        sink = std::make_unique<MemoryAnalyticsSink>();
    engine.SetService<AnalyticsSdk>(std::make_unique<LocalAnalytics>(std::move(sink)));
    engine.SetService<SocialSdk>(std::make_unique<LocalSocialSdk>());
    engine.SetService<Reachability>(std::make_unique<SystemReachability>());
}

}  // namespace hs
