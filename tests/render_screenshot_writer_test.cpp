// Screenshots written in the background: the files are complete once the writer says so, and
// every outcome is logged on the calling thread.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/render/screenshot_writer.h"
#include "support/temp_dir.h"

namespace hs {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A small image whose every pixel differs, so a swapped or cut file shows.
PixelImage Gradient(int w, int h, uint8_t seed) {
    PixelImage img{w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
    for (size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = (i % 4 == 3) ? 255 : uint8_t(i * 7 + seed);
    return img;
}

class ScreenshotWriterTest : public ::testing::Test {
protected:
    ScreenshotWriterTest() {
        previous_ = SetLogSink([this](LogLevel, std::string_view line) { log.emplace_back(line); });
    }
    ~ScreenshotWriterTest() override { SetLogSink(previous_); }

    test::TempDir dir;
    std::vector<std::string> log;

private:
    LogSink previous_;
};

TEST_F(ScreenshotWriterTest, FinishLeavesEveryFileCompleteAndLogsEachOnce) {
    const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string();
    const PixelImage first = Gradient(64, 32, 1), second = Gradient(16, 48, 9);
    ScreenshotWriter writer;
    writer.Write(a, first);
    writer.Write(b, second);
    EXPECT_EQ(writer.Pending(), 2u);
    writer.Finish();
    EXPECT_EQ(writer.Pending(), 0u);
    for (const auto& [path, image] : {std::pair{a, first}, std::pair{b, second}}) {
        auto read = ReadPng(path);
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read.value().width, image.width);
        EXPECT_EQ(read.value().pixels, image.pixels) << path;
    }
    writer.Finish();
    EXPECT_THAT(log, ElementsAre("screenshot written to " + a, "screenshot written to " + b));
}

TEST_F(ScreenshotWriterTest, CollectReportsFinishedWritesWithoutWaitingForTheRest) {
    ScreenshotWriter writer;
    writer.Write((dir / "c.png").string(), Gradient(8, 8, 3));
    // the write finishes on its own; Collect never blocks, so poll it
    for (int i = 0; i < 500 && writer.Pending() > 0; ++i) {
        writer.Collect();
        if (writer.Pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(writer.Pending(), 0u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_THAT(log[0], HasSubstr("c.png"));
}

TEST_F(ScreenshotWriterTest, AFailedWriteIsLoggedWithItsPathAndTheOthersStillLand) {
    const std::string bad = (dir / "no-such-folder" / "x.png").string();
    const std::string good = (dir / "y.png").string();
    {
        ScreenshotWriter writer;
        writer.Write(bad, Gradient(8, 8, 0));
        writer.Write(good, Gradient(8, 8, 5));
    }  // the destructor waits for both
    EXPECT_TRUE(ReadPng(good).ok()) << "the writer's destructor returned before the file was done";
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[0], HasSubstr("screenshot failed"));
    EXPECT_THAT(log[0], HasSubstr(bad));
    EXPECT_EQ(log[1], "screenshot written to " + good);
}

}  // namespace
}  // namespace hs
