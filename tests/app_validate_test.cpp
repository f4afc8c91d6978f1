// `hopscape --validate` on broken and on shipped content.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/temp_dir.h"

namespace hs {
namespace {

struct ProcessRun {
    int code;
    std::string out;
};

ProcessRun RunHopscape(const std::string& args) {
    std::string cmd = std::string(HOPSCAPE_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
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

TEST(AppValidate, ShippedContentPasses) {
    ProcessRun r = RunHopscape("--validate");
    EXPECT_EQ(r.code, 0) << r.out;
}

}  // namespace
}  // namespace hs
