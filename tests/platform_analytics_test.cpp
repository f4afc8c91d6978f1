// The local analytics SDK's file lines and its worker-thread dependency check, and the ads
// config with its data-dir override.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/ad_config.h"
#include "engine/platform/analytics_sdk.h"
#include "support/temp_dir.h"

namespace hs {
namespace {

// Runs the local analytics SDK and the ad config loader against real files in temp directories.
// The analytics tests push events through a LocalAnalytics into a file or memory sink, then read
// the lines back and parse them as JSON. The dependency check reports through a callback, so a
// test waits for it before using what the callback wrote. The config tests write small JSON files,
// load them and compare either the merged values or the error text.
std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LocalAnalytics, WritesEveryEventAsOneJsonLineWithItsParametersInOrder) {
    test::TempDir dir;
    const auto file = dir / "analytics.jsonl";
    // The temporary stream closes at the end of this statement, so the line is on disk before the
    // sink opens the file. It must come back as the first line, which shows that the sink appends
    // and does not truncate.
    std::ofstream(file) << R"({"event":"earlier run"})" << '\n';
    {
        // The inner block destroys the SDK and the sink it owns before the file is read back.
        LocalAnalytics analytics(std::make_unique<FileAnalyticsSink>(file));
        analytics.LogEvent("INTER_AD_SHOW");  // before collection is on: held, not lost
        std::thread::id checkThread;
        DependencyStatus status = DependencyStatus::UnavailableOther;
        analytics.CheckAndFixDependenciesAsync([&](DependencyStatus s) {
            checkThread = std::this_thread::get_id();
            status = s;
            analytics.SetAnalyticsCollectionEnabled(true);
        });
        // The callback writes these locals by reference from another thread, so they may be read
        // only after this wait. It also turns collection on, which the next event relies on.
        analytics.WaitForDependencyCheck();
        EXPECT_NE(checkThread, std::this_thread::get_id());
        EXPECT_EQ(status, DependencyStatus::Available);
        // The quote and the newline have to be escaped: a raw newline would split this event in
        // two and give four lines in the file, not three.
        analytics.LogEvent("ad_impression", {{"ad_platform", std::string("AppLovin")},
                                             {"value", 0.0125},
                                             {"currency", std::string("USD \"quoted\"\n")}});
    }
    auto lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"event":"earlier run"})");
    // ordered_json keeps the keys as written. Plain json sorts them, which would give ad_platform,
    // currency, value and hide the order being tested.
    auto first = nlohmann::ordered_json::parse(lines[1]);
    EXPECT_EQ(first["event"], "INTER_AD_SHOW");
    EXPECT_TRUE(first["params"].empty());
    auto second = nlohmann::ordered_json::parse(lines[2]);
    EXPECT_EQ(second["event"], "ad_impression");
    std::vector<std::string> names;
    for (auto& [name, value] : second["params"].items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"ad_platform", "value", "currency"}));
    EXPECT_DOUBLE_EQ(second["params"]["value"].get<double>(), 0.0125);
    EXPECT_EQ(second["params"]["currency"], "USD \"quoted\"\n");
}

TEST(LocalAnalytics, AnUnusableFileFailsTheCheckAndDisabledCollectionDropsEvents) {
    test::TempDir dir;
    LocalAnalytics missing(
        std::make_unique<FileAnalyticsSink>(dir / "no" / "such" / "analytics.jsonl"));
    // Starts as the value the check must not report, so a callback that never ran fails the test
    // too.
    DependencyStatus status = DependencyStatus::Available;
    missing.CheckAndFixDependenciesAsync([&](DependencyStatus s) { status = s; });
    missing.WaitForDependencyCheck();
    EXPECT_NE(status, DependencyStatus::Available);

    auto sink = std::make_unique<MemoryAnalyticsSink>();
    // Taken before the move; it stays valid because the sink then lives inside analytics, which
    // outlasts its use here.
    MemoryAnalyticsSink& lines = *sink;
    LocalAnalytics analytics(std::move(sink));
    analytics.SetAnalyticsCollectionEnabled(false);
    // Collection was switched off explicitly, so the event is lost, unlike one logged before
    // collection was ever set, which is held.
    analytics.LogEvent("dropped");
    analytics.SetAnalyticsCollectionEnabled(true);
    analytics.LogEvent("kept");
    ASSERT_EQ(lines.Lines().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(lines.Lines()[0])["event"], "kept");
}

TEST(LocalAnalytics, TheMemorySinkKeepsOnlyTheNewestLines) {
    MemoryAnalyticsSink sink;
    const size_t total = MemoryAnalyticsSink::kKeptLines + 5;
    for (size_t i = 0; i < total; ++i) sink.Append(std::to_string(i));
    auto lines = sink.Lines();
    ASSERT_EQ(lines.size(), MemoryAnalyticsSink::kKeptLines);
    // Five more than the limit went in, counted from 0, so "0" to "4" fell out and "5" is the
    // oldest left.
    EXPECT_EQ(lines.front(), "5");
    EXPECT_EQ(lines.back(), std::to_string(total - 1));
    EXPECT_EQ(sink.Dropped(), 5u);
}

TEST(AdConfig, DataDirFileOverridesTheContentsKeys) {
    test::TempDir content, data;
    content.Write("config/ads.json", R"(// comments are fine
        {"sdkKey": "content-key", "bannerAdUnitId": "b1", "interstitialAdUnitId": "i1",
         "network": {"fillRate": 0.25, "loadSeconds": 4}})");
    // The merge goes key by key inside nested objects: loadSeconds becomes 0.5 while fillRate in
    // the same "network" object keeps 0.25.
    data.Write("ads.json", R"({"sdkKey": "release-key", "network": {"loadSeconds": 0.5}})");
    AdConfig config = LoadAdConfig(content.Path(), data.Path());
    EXPECT_EQ(config.sdkKey, "release-key");
    EXPECT_EQ(config.bannerAdUnitId, "b1");
    EXPECT_EQ(config.interstitialAdUnitId, "i1");
    EXPECT_EQ(config.rewardAdUnitId, "");
    EXPECT_FLOAT_EQ(config.network.fillRate, 0.25f);
    EXPECT_FLOAT_EQ(config.network.loadSeconds, 0.5f);

    // Without a data dir the content's values stand.
    EXPECT_EQ(LoadAdConfig(content.Path(), std::nullopt).sdkKey, "content-key");
}

TEST(AdConfig, BadFilesNameTheKeyButNeverQuoteTheSdkKey) {
    test::TempDir dir;
    struct Case {
        const char* text;
        const char* mentions;
    };
    // The last text stops inside the key's string, so the parser itself fails with the secret as
    // its latest input.
    const Case cases[] = {
        {R"({"sdkKey": 42})", "/sdkKey: expected a string"},
        {R"({"network": {"fillRate": 1.5}})", "/network/fillRate: expected a number from 0 to 1"},
        {R"({"network": {"fill": "yes"}})", "/network/fill: expected true or false"},
        {R"({"network": []})", "/network: expected an object"},
        {R"({"sdkKey": "sk_live_SECRET)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto file = dir.Write("ads.json", c.text);
        auto read = ReadAdConfig(file, {});
        ASSERT_FALSE(read.ok());
        EXPECT_NE(read.error().find(c.mentions), std::string::npos) << read.error();
        EXPECT_EQ(read.error().find("SECRET"), std::string::npos) << read.error();
    }
    // A bad data-dir file is logged and skipped; the content's values stay.
    test::TempDir content;
    content.Write("config/ads.json", R"({"sdkKey": "good"})");
    std::vector<std::string> log;
    LogSink previous = SetLogSink([&](LogLevel, std::string_view line) { log.emplace_back(line); });
    // After the loop, dir still holds the last case's cut-off text, so this load meets a broken
    // override.
    AdConfig config = LoadAdConfig(content.Path(), dir.Path());
    // The sink writes to the local log by reference, so the earlier sink goes back before that
    // vector dies.
    SetLogSink(previous);
    EXPECT_EQ(config.sdkKey, "good");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace hs
