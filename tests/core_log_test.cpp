// The log: misuse that repeats every frame reaches the sink once, from every module, and the
// three ways of remembering what was said keep their scope.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/sound_library.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/render/canvas2d.h"

namespace hs {
namespace {

class LogCapture {
public:
    LogCapture() {
        previous_ = SetLogSink([this](LogLevel level, std::string_view text) {
            lines.push_back({level, std::string(text)});
        });
    }
    ~LogCapture() { SetLogSink(std::move(previous_)); }
    struct Line {
        LogLevel level;
        std::string text;
    };
    std::vector<Line> lines;

private:
    LogSink previous_;
};

struct RepeatedMisuse {
    const char* module;
    const char* expected;  // part of the one line the misuse logs
    std::function<void()> misuse;
};

class LogOnceFromModules : public ::testing::TestWithParam<RepeatedMisuse> {};

// Each module used to write these straight to stderr, where neither hopscape.log nor a test saw
// them. Three calls in a row must give exactly one warning through the sink.
TEST_P(LogOnceFromModules, RepeatedMisuseReachesTheSinkOnce) {
    const RepeatedMisuse& c = GetParam();
    LogCapture log;
    for (int i = 0; i < 3; ++i) c.misuse();
    ASSERT_EQ(log.lines.size(), 1u) << c.module;
    EXPECT_EQ(log.lines[0].level, LogLevel::Warn);
    EXPECT_NE(log.lines[0].text.find(c.expected), std::string::npos) << log.lines[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, LogOnceFromModules,
    ::testing::Values(RepeatedMisuse{"input", "input: unknown key name 'nokey'",
                                     [] {
                                         static Input input;
                                         (void)input.KeyDown("nokey");
                                     }},
                      RepeatedMisuse{"physics", "physics: layer 40 is out of range",
                                     [] {
                                         static PhysicsWorld world;
                                         world.CreateBody(
                                             {.shape = SphereShape{0.5f}, .layer = 40});
                                     }},
                      RepeatedMisuse{"audio mixer", "audio: call on a destroyed or unknown voice",
                                     [] {
                                         static NullAudioDevice device{{.channels = 1}};
                                         device.Access()->Play(VoiceId{});
                                     }},
                      RepeatedMisuse{"sound library", "audio: no clip named \"gone\"",
                                     [] {
                                         static SoundLibrary library;
                                         (void)library.Find("gone");
                                     }},
                      RepeatedMisuse{"render", "render: canvas PopClip without PushClip",
                                     [] {
                                         static Canvas2D canvas;
                                         canvas.PopClip();
                                     }}),
    [](const auto& param) {
        std::string name = param.param.module;
        std::erase(name, ' ');
        return name;
    });

TEST(LogOnce, EachFormRemembersForItsOwnScope) {
    LogCapture log;
    // The process-wide form goes by the text: another text still logs.
    EXPECT_TRUE(LogOnce(LogLevel::Error, "first text"));
    EXPECT_FALSE(LogOnce(LogLevel::Error, "first text"));
    EXPECT_TRUE(LogOnce(LogLevel::Error, "second text"));
    // The flag form goes by its owner: a second owner logs the same text again.
    bool ownerA = false, ownerB = false;
    EXPECT_TRUE(LogOnce(ownerA, LogLevel::Warn, "flag text"));
    EXPECT_FALSE(LogOnce(ownerA, LogLevel::Warn, "flag text"));
    EXPECT_TRUE(LogOnce(ownerB, LogLevel::Warn, "flag text"));
    // The keyed form goes by key, whatever the text says.
    std::set<std::string, std::less<>> seen;
    EXPECT_TRUE(LogOnce(seen, "k", LogLevel::Info, "keyed one"));
    EXPECT_FALSE(LogOnce(seen, "k", LogLevel::Info, "keyed two"));
    EXPECT_TRUE(LogOnce(seen, "other", LogLevel::Info, "keyed two"));
    std::vector<std::string> texts;
    for (auto& line : log.lines) texts.push_back(line.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"first text", "second text", "flag text",
                                               "flag text", "keyed one", "keyed two"}));
}

}  // namespace
}  // namespace hs
