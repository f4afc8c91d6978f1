// Runs the real window and renderer under a virtual X server and checks the pixels of a
// rendered fixture frame.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/pixel_image.h"
#include "support/child_process.h"
#include "support/pixel_checks.h"
#include "support/temp_dir.h"

extern char** environ;

namespace hs {
namespace {

namespace fs = std::filesystem;
using test::CountWhite;
using test::FindOnPath;
using test::Luma;
using test::RunProgram;
using test::VirtualDisplay;

// "key a b c" lines of the probe's report.
std::map<std::string, std::vector<int>> ParseReport(const std::string& text) {
    std::map<std::string, std::vector<int>> out;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::stringstream words(line);
        std::string key;
        words >> key;
        for (int v; words >> v;) out[key].push_back(v);
    }
    return out;
}

// The same frame through an ES 3.0 context and through the desktop GL 3.3 fallback.
class RenderWindow : public ::testing::TestWithParam<std::string> {};

TEST_P(RenderWindow, FixtureFrameShowsSceneLabelShadowAndUi) {
    const bool desktop = GetParam() == "desktop";
    std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    ASSERT_TRUE(display.Start(xvfb)) << "Xvfb did not report a display";

    std::string probe = (fs::path(HOPSCAPE_BINARY).parent_path() / "render_probe").string();
    test::TempDir tmp;
    const fs::path shot = tmp / "probe.png";
    std::string report;
    // GL drivers and D-Bus keep allocations for the life of the process; under the sanitizer
    // build they would read as leaks of the probe, which our own tests cover in-process.
    std::vector<std::string> args = {probe,  "--out",    shot.string(), "--width",
                                     "1280", "--height", "720"};
    if (desktop) args.push_back("--desktop-gl");
    int code = RunProgram(args,
                          {{"DISPLAY", display.Name()},
                           {"LIBGL_ALWAYS_SOFTWARE", "1"},
                           {"ASAN_OPTIONS", "detect_leaks=0"}},
                          report);
    ASSERT_EQ(code, 0) << report;
    auto r = ParseReport(report);
    auto loaded = ReadPng(shot.string());
    ASSERT_TRUE(loaded) << loaded.error();
    const PixelImage& img = loaded.value();
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    for (const char* key : {"sky", "box", "unlit", "label", "shadow", "lit", "panel", "preview"})
        ASSERT_TRUE(r.count(key)) << "probe did not report " << key << ":\n" << report;
    EXPECT_NE(report.find(desktop ? "gl desktop" : "gl es"), std::string::npos) << report;

    // Sky in the top-left corner.
    glm::ivec3 sky(r["sky"][0], r["sky"][1], r["sky"][2]);
    glm::ivec3 corner(img.At(4, 4));
    EXPECT_LE(glm::abs(corner - sky).x + glm::abs(corner - sky).y + glm::abs(corner - sky).z, 6);

    // The box, lit orange, at the centre of the frame.
    for (glm::ivec2 p : {glm::ivec2(640, 360), glm::ivec2(r["box"][0], r["box"][1])}) {
        glm::u8vec4 c = img.At(p.x, p.y);
        EXPECT_GT(c.r, 120) << p.x << "," << p.y;
        EXPECT_GT(int(c.r) - int(c.b), 80) << p.x << "," << p.y;
        EXPECT_GT(int(c.r), int(c.g)) << p.x << "," << p.y;
    }

    // The unlit ball shows its own colour, neither shaded nor lightened by the sun.
    const auto& u = r["unlit"];
    glm::ivec3 unlitBall(img.At(u[0], u[1])), ballColour(u[2], u[3], u[4]);
    glm::ivec3 off = glm::abs(unlitBall - ballColour);
    EXPECT_LE(off.x + off.y + off.z, 6) << unlitBall.x << "," << unlitBall.y << "," << unlitBall.z;

    // The label: its white letters stand out in its area and nowhere else in the sky.
    auto countWhite = [&](int x0, int y0, int x1, int y1) {
        return CountWhite(img, x0, y0, x1, y1);
    };
    const auto& l = r["label"];
    int area = (l[2] - l[0]) * (l[3] - l[1]);
    ASSERT_GT(area, 1000);
    EXPECT_GT(countWhite(l[0], l[1], l[2], l[3]), area / 20);
    EXPECT_EQ(countWhite(0, l[1], l[2] - l[0] < l[0] ? l[2] - l[0] : l[0], l[3]), 0);

    // A shadow lies on the ground beside the box.
    EXPECT_LT(Luma(img.At(r["shadow"][0], r["shadow"][1])),
              Luma(img.At(r["lit"][0], r["lit"][1])) * 8 / 10);

    // UI: the dark panel over the ground and the render-target preview showing its red ball.
    const auto& pn = r["panel"];
    glm::u8vec4 panel = img.At(pn[0] + 12, (pn[1] + pn[3]) / 2);
    EXPECT_LT(Luma(panel), 80);
    EXPECT_GT(panel.b, panel.r);
    const auto& pv = r["preview"];
    glm::u8vec4 ball = img.At((pv[0] + pv[2]) / 2, (pv[1] + pv[3]) / 2 - 20);
    EXPECT_GT(int(ball.r) - int(ball.g), 60);

    // Twenty targets made and released one by one take one slot after the preview's; once the
    // preview is released too none is live and its old handle names no texture.
    EXPECT_EQ(r["targets"], (std::vector<int>{1, 2, 0, 1})) << report;
}

INSTANTIATE_TEST_SUITE_P(GlFlavors, RenderWindow, ::testing::Values("es", "desktop"),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             return param.param;
                         });

}  // namespace
}  // namespace hs
