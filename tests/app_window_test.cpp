// The real desktop build under a virtual X server, on a content folder of its own: the frame it
// writes with --shot shows the lit box, the sky, the 3D label and the UI panel where they belong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_app.h"
#include "engine/render/pixel_image.h"
#include "support/child_process.h"
#include "support/pixel_checks.h"
#include "support/temp_dir.h"

namespace hs::test {
namespace {

namespace fs = std::filesystem;

// The game in a window on a virtual display, with software GL and no sound card. GL drivers keep
// allocations for the life of the process; under the sanitizer build they would read as leaks.
int RunInWindow(const VirtualDisplay& display, std::vector<std::string> args, std::string& out) {
    return RunProgram(std::move(args),
                      {{"DISPLAY", display.Name()},
                       {"LIBGL_ALWAYS_SOFTWARE", "1"},
                       {"SDL_AUDIODRIVER", "dummy"},
                       {"ASAN_OPTIONS", "detect_leaks=0"}},
                      out);
}

// Every test here runs the game on a virtual display of its own.
class AppWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string xvfb = FindOnPath("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(display.Start(xvfb)) << "Xvfb did not report a display";
    }
    VirtualDisplay display;
};

TEST_F(AppWindow, ShotOfTheFixtureContentShowsBoxSkyLabelAndPanel) {
    TempDir tmp;
    const fs::path& dir = tmp.Path();
    fs::path shot = dir / "shot.png";
    std::string out;
    int code = RunInWindow(
        display,
        {HOPSCAPE_BINARY, "--content", std::string(HOPSCAPE_SOURCE_DIR) + "/tests/fixtures/window",
         "--data-dir", dir.string(), "--shot", shot.string(), "--shot-after", "0.5", "--width",
         "1280", "--height", "720"},
        out);
    ASSERT_EQ(code, 0) << out;
    auto loaded = ReadPng(shot.string());
    ASSERT_TRUE(loaded) << loaded.error();
    const PixelImage& img = loaded.value();
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);

    // Sky: the camera's clear colour (0.3, 0.6, 0.9) wherever nothing stands.
    for (glm::ivec2 p :
         {glm::ivec2(4, 4), glm::ivec2(1275, 4), glm::ivec2(1275, 715), glm::ivec2(400, 370)}) {
        glm::ivec3 c(img.At(p.x, p.y));
        EXPECT_LE(std::abs(c.r - 77) + std::abs(c.g - 153) + std::abs(c.b - 230), 8)
            << p.x << "," << p.y;
    }
    // The box in the middle of the frame, orange and shaded by the sun (neither black nor flat
    // full colour).
    glm::u8vec4 box = img.At(640, 370);
    EXPECT_GT(int(box.r) - int(box.b), 80);
    EXPECT_GT(box.r, box.g);
    EXPECT_GT(Luma(box), 40);
    EXPECT_LT(box.r, 235);
    // The white label above it, and no white in the sky beside it. World labels are capped at
    // 40 pixels a line at 720p, so "HELLO" takes about 120 x 30 pixels.
    auto countWhite = [&](int x0, int y0, int x1, int y1) {
        return CountWhite(img, x0, y0, x1, y1);
    };
    EXPECT_GT(countWhite(440, 30, 840, 160), 800);
    EXPECT_EQ(countWhite(0, 30, 400, 160), 0);
    EXPECT_EQ(countWhite(880, 30, 1280, 160), 0);
    // The UI panel: dark blue, 60 reference units from the bottom-left corner (40 pixels here).
    glm::u8vec4 panel = img.At(180, 600);
    EXPECT_LT(Luma(panel), 80);
    EXPECT_GT(panel.b, panel.r + 40);
    glm::ivec3 outside(img.At(20, 600));
    EXPECT_LE(std::abs(outside.r - 77) + std::abs(outside.b - 230), 8);
}

// The attract mode of one map, on the shipped content: it starts at that map rather than where
// the data folder's save stands, and leaves the save alone.
TEST_F(AppWindow, AttractModeOfOneMapStartsThereAndKeepsTheSave) {
    TempDir tmp;
    const fs::path script = tmp / "script.txt";
    std::ofstream(script) << "wait 8\nget GameManager.indexMapNow\nquit\n";
    std::string out;
    int code =
        RunInWindow(display,
                    {HOPSCAPE_BINARY, "--data-dir", (tmp / "data").string(), "--autoplay", "--map",
                     "1", "--script", script.string(), "--width", "427", "--height", "240"},
                    out);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(out.find("{\"ok\":true,\"value\":1}"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(tmp / "data" / "progress.db"));
}

// The win card shows the skin being earned as a preview picture. Once the card is gone its
// preview must cost nothing: every card kept its previews, and all of them were drawn every
// frame, so play grew slower with each skin shown over the content.
TEST_F(AppWindow, AWinCardsSkinPreviewIsDrawnOnlyWhileTheCardShows) {
    // The first stage's boxes, where a fresh save puts them: the same in the window.
    std::vector<std::string> boxes;
    {
        app::HeadlessGame game({});
        ASSERT_TRUE(game.Start());
        for (const char* line : {"wait 3.5", "press PanelHome.TapToPlay", "wait 0.5"})
            game.Command(line);
        const nlohmann::json found = nlohmann::json::parse(game.Command("find BoxMission"));
        for (const auto& b : found["value"])
            if (b["active"] == true) boxes.push_back(b["path"].get<std::string>());
    }
    ASSERT_FALSE(boxes.empty());

    TempDir tmp;
    const fs::path script = tmp / "script.txt";
    {
        std::ofstream lines(script);
        lines << "wait 3.5\npress PanelHome.TapToPlay\nwait 0.5\n";
        for (const std::string& b : boxes) lines << "teleport " << b << "\nwait 0.3\n";
        lines << "wait 3\nrender\n"  // the card, counting up
              << "press PanelWin.EventNext\nwait 5\npress HouseAdScreen.Close\nwait 4.5\n"
              << "get GameManager.isPlayGame\nrender\nquit\n";
    }
    std::string out;
    int code = RunInWindow(display,
                           {HOPSCAPE_BINARY, "--data-dir", (tmp / "data").string(), "--script",
                            script.string(), "--width", "640", "--height", "360"},
                           out);
    ASSERT_EQ(code, 0) << out;
    std::vector<nlohmann::json> frames;
    std::stringstream text(out);
    for (std::string line; std::getline(text, line);) {
        if (line.empty() || line[0] != '{') continue;
        nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
        if (answer.is_object() && answer["value"].is_object() &&
            answer["value"].contains("previews"))
            frames.push_back(answer["value"]);
    }
    ASSERT_EQ(frames.size(), 2u) << out;
    EXPECT_NE(out.find("{\"ok\":true,\"value\":true}"), std::string::npos) << out;  // in play
    EXPECT_EQ(frames[0]["previews"], 1) << out;      // the card's skin picture
    EXPECT_EQ(frames[1]["previews"], 0) << out;      // back in play: none drawn
    EXPECT_GE(frames[1]["previewsKept"], 1) << out;  // kept for the next card
}

}  // namespace
}  // namespace hs::test
