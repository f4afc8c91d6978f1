// `hopscape --validate` on broken and on shipped content.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace hs {
namespace {

// Runs the game binary as a child process with --validate and judges it by its exit code and
// printed text. Content folders with one fault each are built in a temporary directory and must
// give code 1 and a message naming the file and what is wrong. The run without a folder must give
// code 0.
struct ProcessRun {
    int code;
    std::string out;
};

ProcessRun RunHopscape(const std::string& args) {
    // Sends stderr into the same pipe, so a message is found whichever stream it was printed to.
    std::string cmd = std::string(HOPSCAPE_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    // Comes after the read loop has reached end of file. pclose waits for the child and returns a
    // wait status rather than the exit code, hence WEXITSTATUS below.
    int status = pclose(p);
    return {WEXITSTATUS(status), out};
}

TEST(AppValidate, BrokenFileNamesFilePathAndExpectation) {
    test::TempDir dir;
    dir.Write("content/templates/level/bad.json", R"({"name": "Bad", "scale": "big"})");
    ProcessRun r = RunHopscape("--validate " + (dir.Path() / "content").string());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(
        r.out.find(
            "content/templates/level/bad.json: /scale: expected a number or an array of 3 numbers"),
        std::string::npos)
        << r.out;
}

TEST(AppValidate, TheConfigFilesAndTheScenesTheGameStartsWithAreChecked) {
    // The two numbers lie just beyond their types: 1e39 is over the largest float, about 3.4e38,
    // and 4294967296 is 2^32, which would wrap to 0 in 32 bits.
    struct Case {
        const char* what;
        const char* file;  // written over a copy of a minimal sound content folder
        const char* text;  // nullptr: the file is removed
        const char* expected;
    } cases[] = {
        {"bad ads config", "config/ads.json", R"({"network": {"fillRate": 1e39}})",
         "ads.json: /network/fillRate: expected a finite number"},
        {"ads reward wraps", "config/ads.json", R"({"network": {"rewardAmount": 4294967296}})",
         "ads.json: /network/rewardAmount: expected a 32-bit integer"},
        {"bad app config", "config/app.json", R"({"packageIdentifier": 7})",
         "app.json: /packageIdentifier: expected a package name"},
        {"no app config", "config/app.json", nullptr, "app.json: cannot be read"},
        {"no loading scene", "scenes/Loading.json", nullptr,
         "scenes/Loading.json: required scene is missing"},
        {"no game scene", "scenes/GameScene.json", nullptr,
         "scenes/GameScene.json: required scene is missing"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so the fault of one cannot show up in the next.
        test::TempDir dir;
        dir.Write("content/config/app.json", R"({"packageIdentifier": "com.example.game"})");
        dir.Write("content/scenes/Loading.json", R"({"objects": []})");
        dir.Write("content/scenes/GameScene.json", R"({"objects": []})");
        // The ads cases add a file the minimal folder lacks; the others replace or remove one
        // written just above.
        if (c.text)
            dir.Write(std::string("content/") + c.file, c.text);
        else
            std::filesystem::remove(dir.Path() / "content" / c.file);
        ProcessRun r = RunHopscape("--validate " + (dir.Path() / "content").string());
        EXPECT_EQ(r.code, 1) << c.what << ": " << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.what << ": " << r.out;
    }
}

// No folder is passed, so the binary picks the content itself.
TEST(AppValidate, ShippedContentPasses) {
    ProcessRun r = RunHopscape("--validate");
    EXPECT_EQ(r.code, 0) << r.out;
}

}  // namespace
}  // namespace hs
