// The hopscape program itself with --headless: a script file, then standard input, against the
// shipped content; answers are JSON lines, and with --data-dir the progress outlives the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace hs::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<json> Answers(const std::string& out) {
    std::vector<json> answers;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        json j = json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "not a JSON line: " << line;
        answers.push_back(j);
    }
    return answers;
}

TEST(ConsoleBinary, ScriptAndStandardInputAnswerJsonLinesAndTheDataDirKeepsProgress) {
    TempDir tmp;
    const fs::path& dir = tmp.Path();
    fs::path script = dir / "first.txt";
    std::ofstream(script) << "# past the loading screen into the game scene\n"
                             "wait 3.5\n"
                             "get GameManager.isPlayGame\n"
                             "find tag:Character\n"
                             "store set CoinPlayer int 25\n"
                             "get InfoPlayer.CoinPlayer\n"
                             "bogus\n"
                             "quit\n"
                             "store set CoinPlayer int 99\n";
    std::string out;
    ASSERT_EQ(RunProgram({HOPSCAPE_BINARY, "--headless", "--data-dir", dir.string(), "--script",
                          script.string()},
                         {}, out),
              0)
        << out;
    std::vector<json> a = Answers(out);
    ASSERT_EQ(a.size(), 7u) << out;
    EXPECT_EQ(a[0]["ok"], true);
    EXPECT_EQ(a[1],
              (json{{"ok", true}, {"value", false}}));  // play waits for the home panel's button
    ASSERT_EQ(a[2]["value"].size(), 1u);
    EXPECT_EQ(a[2]["value"][0]["active"], true);
    EXPECT_EQ(a[3]["value"], 25);
    EXPECT_EQ(a[4]["value"], 0);  // the game read its progress at start; the store changed later
    EXPECT_EQ(a[5]["ok"], false);
    EXPECT_EQ(a[6]["ok"], true);

    // Standard input, the same data dir: the stored coins are read at start-up now.
    fs::path input = dir / "second.txt";
    std::ofstream(input) << "wait 3.5\nstore get CoinPlayer\nget InfoPlayer.CoinPlayer\n";
    out.clear();
    ASSERT_EQ(RunProgram({HOPSCAPE_BINARY, "--headless", "--data-dir", dir.string()}, {}, out,
                         input.string()),
              0)
        << out;
    a = Answers(out);
    ASSERT_EQ(a.size(), 3u) << out;
    EXPECT_EQ(a[1]["value"], 25);
    EXPECT_EQ(a[2]["value"], 25);
}

std::string Slurp(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The data dir serves the headless game as it serves the window: its ads.json overrides the
// content's, analytics lines and log lines land in it.
TEST(ConsoleBinary, TheDataDirHoldsTheLogAndAnalyticsAndItsAdsConfigCounts) {
    TempDir tmp;
    const fs::path& dir = tmp.Path();
    fs::path input = dir / "in.txt";
    std::ofstream(input) << "wait 4\nquit\n";
    std::ofstream(dir / "ads.json") << R"({"bannerAdUnitId": "data-dir-banner"})";
    std::string out;
    ASSERT_EQ(RunProgram({HOPSCAPE_BINARY, "--headless", "--data-dir", dir.string()}, {}, out,
                         input.string()),
              0)
        << out;
    EXPECT_NE(Slurp(dir / "analytics.jsonl").find("\"ad_unit_name\":\"data-dir-banner\""),
              std::string::npos)
        << "the banner's impression, from the data dir's unit id";

    std::ofstream(dir / "ads.json") << R"({"network": {"fillRate": 1.5}})";
    ASSERT_EQ(RunProgram({HOPSCAPE_BINARY, "--headless", "--data-dir", dir.string()}, {}, out,
                         input.string()),
              0)
        << out;
    EXPECT_NE(Slurp(dir / "hopscape.log").find("/network/fillRate"), std::string::npos)
        << "the bad file is named in the data dir's log";
}

}  // namespace
}  // namespace hs::test
