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

#include "engine/render/image.h"

extern char** environ;

namespace hs {
namespace {

namespace fs = std::filesystem;

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

std::vector<char*> Argv(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (std::string& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// A virtual X server on a display number it picks itself (-displayfd), so parallel runs on
// one machine never collide.
class VirtualDisplay {
public:
    bool Start(const std::string& xvfb) {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        std::vector<std::string> args = {xvfb,        "-displayfd", std::to_string(fds[1]),
                                         "-screen",   "0",          "1280x720x24",
                                         "-nolisten", "tcp"};
        auto argv = Argv(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline && ::poll(&p, 1, 200) >= 0) {
            char c = 0;
            if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        ::close(fds[0]);
        display_ = number.empty() ? "" : ":" + number;
        return !display_.empty();
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Name() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Runs a program with extra environment entries; returns its exit code and standard output.
int RunProgram(std::vector<std::string> args, const std::map<std::string, std::string>& env,
               std::string& out) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        if (!env.count(entry.substr(0, entry.find('=')))) envStrings.push_back(entry);
    }
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    auto argv = Argv(args);
    auto envp = Argv(envStrings);
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return -1;
    }
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

int Luma(glm::u8vec4 c) {
    return (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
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
    fs::path shot = fs::temp_directory_path() /
                    ("hopscape_probe_" + GetParam() + "_" + std::to_string(::getpid()) + ".png");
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
    fs::remove(shot);
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    for (const char* key : {"sky", "box", "label", "shadow", "lit", "panel", "preview"})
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

    // The label: its white letters stand out in its area and nowhere else in the sky.
    auto countWhite = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                glm::u8vec4 c = img.At(x, y);
                n += c.r > 235 && c.g > 235 && c.b > 235;
            }
        return n;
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
}

INSTANTIATE_TEST_SUITE_P(GlFlavors, RenderWindow, ::testing::Values("es", "desktop"),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             return param.param;
                         });

}  // namespace
}  // namespace hs
