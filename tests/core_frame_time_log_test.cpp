// Frame work percentiles per screen.
#include <gtest/gtest.h>

#include "engine/core/frame_time_log.h"

namespace hs {
namespace {

// Feeds known frame times, in seconds, to the log and checks the summaries in milliseconds.
// Screens are summarised in the order they were first added, followed by an "all" entry.
// Percentiles may be off by a small step, while the largest value must be exact.
TEST(FrameTimeLog, PercentilesPerScreenAndOverall) {
    FrameTimeLog log;
    for (int ms = 1; ms <= 100; ++ms) log.Add("PanelGamePlay", ms / 1000.0);
    for (int i = 0; i < 100; ++i) log.Add("PanelHome", 0.004);
    log.Add("PanelHome", -1.0);  // a clock step backwards is no frame
    log.Add("PanelHome", 1.0 / 0.0);
    auto summaries = log.Summaries();
    ASSERT_EQ(summaries.size(), 3u);
    const auto& play = summaries[0];
    EXPECT_EQ(play.screen, "PanelGamePlay");
    EXPECT_EQ(play.frames, 100);
    EXPECT_NEAR(play.p50Ms, 50.0, 0.06);
    EXPECT_NEAR(play.p95Ms, 95.0, 0.06);
    EXPECT_NEAR(play.p99Ms, 99.0, 0.06);
    EXPECT_DOUBLE_EQ(play.maxMs, 100.0);
    EXPECT_NEAR(play.meanMs, 50.5, 1e-9);
    EXPECT_EQ(play.overBudget, 84);  // 17..100 ms
    EXPECT_EQ(summaries[1].screen, "PanelHome");
    EXPECT_EQ(summaries[1].frames, 100);
    EXPECT_NEAR(summaries[1].p99Ms, 4.0, 0.06);
    const auto& all = summaries[2];
    EXPECT_EQ(all.screen, "all");
    EXPECT_EQ(all.frames, 200);
    EXPECT_NEAR(all.p50Ms, 4.0, 0.06);
    // Of the 200 frames 104 take at most 4 ms, so the 190th in order is the 86th above that: 90
    // ms.
    EXPECT_NEAR(all.p95Ms, 90.0, 0.06);
}

TEST(FrameTimeLog, SlowFramesAndOddNamesStayReadable) {
    FrameTimeLog log;
    log.Add("Pa\"nel\n", 0.5);  // past the last bin
    auto summaries = log.Summaries();
    EXPECT_EQ(summaries[0].screen, "Pa_nel_");
    // Beyond the bins the percentile falls back on the exact largest time.
    EXPECT_DOUBLE_EQ(summaries[0].p99Ms, 500.0);
    // One frame over 0.25 seconds gives 4.00 fps.
    std::string json = log.ToJson(0.25);
    EXPECT_NE(json.find("\"fps\": 4.00"), std::string::npos) << json;
    EXPECT_NE(json.find("\"screen\": \"Pa_nel_\", \"frames\": 1"), std::string::npos) << json;
}

TEST(FrameTimeLog, UiCoverageMeanAndMostPerScreen) {
    FrameTimeLog log;
    log.Add("Home", 0.010);
    log.Add("Play", 0.010);
    log.AddUiCoverage("Home", 0.2);
    log.AddUiCoverage("Home", 0.6);
    // Counting it would pull the mean below zero instead of (0.2 + 0.6) / 2 = 0.4.
    log.AddUiCoverage("Home", -1.0);  // not a coverage: dropped
    auto s = log.Summaries();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_DOUBLE_EQ(s[0].uiCoverMean, 0.4);
    EXPECT_DOUBLE_EQ(s[0].uiCoverMax, 0.6);
    EXPECT_LT(s[1].uiCoverMax, 0.0);  // never counted
    std::string json = log.ToJson(1.0);
    EXPECT_NE(json.find("\"over_budget\": 0, \"ui_cover_mean\": 0.400, \"ui_cover_max\": 0.600}"),
              std::string::npos)
        << json;
    // The brace right after over_budget shows that a screen without coverage gets no coverage
    // keys.
    EXPECT_NE(
        json.find(
            "\"screen\": \"Play\", \"frames\": 1, \"mean_ms\": 10.000, \"p50_ms\": 10.000, "
            "\"p95_ms\": 10.000, \"p99_ms\": 10.000, \"max_ms\": 10.000, \"over_budget\": 0}"),
        std::string::npos)
        << json;
}

}  // namespace
}  // namespace hs
