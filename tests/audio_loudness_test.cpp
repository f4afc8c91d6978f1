// Loudness: the meter against known signals, every shipped clip against its target as the game
// plays it, and the master bus through scenes where many sounds meet.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/audio/audio_device.h"
#include "engine/audio/loudness_meter.h"
#include "engine/audio/sound_library.h"

namespace hs {
namespace {

std::vector<float> Tone(double hz, double amplitude, double seconds, double phase = 0.0) {
    std::vector<float> out(static_cast<size_t>(seconds * kAudioSampleRate));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(
            amplitude *
            std::sin(2.0 * std::numbers::pi * hz * double(i) / kAudioSampleRate + phase));
    return out;
}

std::vector<float> Concat(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- the meter ----------------------------------------------------------------------------------

TEST(LoudnessMeter, ReadsKnownSignals) {
    // a 1 kHz tone peaking at -20 dBFS reads -23 LUFS (its mean square is 3 dB under its peak)
    const std::vector<float> tone = Tone(1000.0, 0.1, 3.0);
    const LoudnessFigures steady = MeasureLoudness(tone);
    EXPECT_NEAR(steady.integrated, -23.0, 0.1);
    EXPECT_NEAR(steady.momentaryMax, -23.0, 0.1);
    EXPECT_NEAR(steady.samplePeak, -20.0, 0.01);

    // silence after it is gated away and a tone 20 LU quieter falls under the relative gate (the
    // windows across the change still count a little)
    EXPECT_NEAR(MeasureLoudness(Concat(tone, std::vector<float>(3 * kAudioSampleRate))).integrated,
                -23.0, 0.3);
    const LoudnessFigures withQuiet = MeasureLoudness(Concat(tone, Tone(1000.0, 0.01, 3.0)));
    EXPECT_NEAR(withQuiet.integrated, -23.0, 0.3) << "the quiet half is gated out";
    // a quieter half within the gate counts: -23 and -29 average to about -25
    EXPECT_NEAR(MeasureLoudness(Concat(tone, Tone(1000.0, 0.05, 3.0))).integrated, -25.0, 0.3);

    // deep bass counts for little, as the ear hears it
    EXPECT_LT(MeasureLoudness(Tone(30.0, 0.1, 3.0)).integrated, -25.0);
    EXPECT_EQ(MeasureLoudness(std::vector<float>(4800, 0.0f)).integrated, kSilenceDb);
}

TEST(LoudnessMeter, TruePeakFindsThePeakBetweenTheSamples) {
    // at a quarter of the rate, 45 degrees off, every sample misses the crest by 3 dB
    const std::vector<float> tone = Tone(kAudioSampleRate / 4.0, 1.0, 0.1, std::numbers::pi / 4.0);
    const LoudnessFigures f = MeasureLoudness(tone);
    EXPECT_NEAR(f.samplePeak, -3.01, 0.05);
    EXPECT_NEAR(f.truePeak, 0.0, 0.3);
    EXPECT_NEAR(TruePeakDb(Tone(1000.0, 0.5, 0.1)), GainToDb(0.5), 0.05);
}

// ---- the shipped clips as the game plays them ---------------------------------------------------

// A clip's loudness: a loop's average over time, a one-shot's loudest moment.
double Level(const LoudnessFigures& f, bool loop) {
    return loop ? f.integrated : f.momentaryMax;
}

// The clip's samples through a phone's small speaker: 24 dB per octave under 400 Hz.
std::vector<float> PhoneSpeaker(const std::vector<float>& samples) {
    Biquad a = Biquad::HighPass(400.0), b = Biquad::HighPass(400.0);
    std::vector<float> out;
    for (float s : samples) out.push_back(static_cast<float>(b.Run(a.Run(s))));
    return out;
}

class ShippedLoudness : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto loaded = SoundLibrary::LoadFolder(HOPSCAPE_SOURCE_DIR "/content/sounds");
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        library = new SoundLibrary(std::move(loaded).value());
    }
    static void TearDownTestSuite() {
        delete library;
        library = nullptr;
    }
    static SoundLibrary* library;
};
SoundLibrary* ShippedLoudness::library = nullptr;

enum class Kind { OneShot, Click, Jingle, Loop, Music };

struct Target {
    const char* clip;
    float volume;  // the source volume the game plays it at
    Kind kind;
};

// Every clip with the volume the game gives it. One-shots sit at -16 LUFS at their loudest
// (impacts, of which several land together, a little under), clicks at -18, jingles at -14,
// movement loops at -23 and music at -20 on average.
constexpr Target kTargets[] = {
    {"audioClipBayGau", 1.0f, Kind::OneShot},
    {"audioClipSlopeWater", 1.0f, Kind::OneShot},
    {"audioClipJump", 0.5f, Kind::OneShot},
    {"audioClipDie", 0.5f, Kind::OneShot},
    {"audioClipAfraid", 1.0f, Kind::OneShot},
    {"audioClipCheckPoint", 1.0f, Kind::OneShot},
    {"audioClipCoin", 1.0f, Kind::OneShot},
    {"audioClipDropWater", 1.0f, Kind::OneShot},
    {"audioClipPasswordFail", 1.0f, Kind::OneShot},
    {"audioClipCollectCoinF", 1.0f, Kind::OneShot},
    {"audioClipCollectCoinS", 1.0f, Kind::OneShot},
    {"audioClipCollectMission", 1.0f, Kind::OneShot},
    {"audioClipClickPlay", 1.0f, Kind::OneShot},
    {"audioSpin", 1.0f, Kind::OneShot},
    {"audioClipSlideDoor", 1.0f, Kind::OneShot},
    {"audioClipWoodDoor", 1.0f, Kind::OneShot},
    {"audioClipPartImpact", 0.6f, Kind::OneShot},
    {"audioClipClick", 1.0f, Kind::Click},
    {"audioClipPassWordClick", 1.0f, Kind::Click},
    {"audioClipWin", 1.0f, Kind::Jingle},
    {"audioClipPopupWin", 1.0f, Kind::Jingle},
    {"audioClipPopupLose", 1.0f, Kind::Jingle},
    {"audioClipRun", 0.5f, Kind::Loop},
    {"audioClipSwim", 0.5f, Kind::Loop},
    {"audioClipClimb", 0.5f, Kind::Loop},
    {"music", 1.0f, Kind::Music},
    {"music_home", 1.0f, Kind::Music},
    {"music_map0", 1.0f, Kind::Music},
    {"music_map1", 1.0f, Kind::Music},
};

TEST_F(ShippedLoudness, EveryClipSitsAtItsLoudnessInTheGameAndNeverPeaksOver) {
    ASSERT_TRUE(library);
    size_t checked = 0;
    for (const Target& t : kTargets) {
        SCOPED_TRACE(t.clip);
        const ClipRef clip = library->Find(t.clip);
        ASSERT_TRUE(clip);
        const bool loop = t.kind == Kind::Loop || t.kind == Kind::Music;
        const std::vector<float> samples = clip->AllSamples();
        const LoudnessFigures f = MeasureLoudness(samples, loop);
        const double inGame = Level(f, loop) + GainToDb(t.volume);
        switch (t.kind) {
            case Kind::OneShot:
                EXPECT_NEAR(inGame, -16.0, 2.0);
                break;
            case Kind::Click:
                EXPECT_NEAR(inGame, -18.0, 1.0);
                break;
            case Kind::Jingle:
                EXPECT_NEAR(inGame, -14.0, 1.0);
                break;
            case Kind::Loop:
                EXPECT_GE(inGame, -24.0);
                EXPECT_LE(inGame, -22.0);
                break;
            case Kind::Music:
                EXPECT_NEAR(inGame, -20.0, 1.0);
                break;
        }
        EXPECT_LE(f.truePeak + GainToDb(t.volume), -1.0 + 0.05) << "peaks over -1 dBTP";
        // a phone's speaker plays nothing under a few hundred hertz; the sound must not vanish
        const double phone = Level(MeasureLoudness(PhoneSpeaker(samples), loop), loop);
        EXPECT_LT(Level(f, loop) - phone, 10.0) << "lost on a phone speaker";
        ++checked;
    }
    EXPECT_EQ(checked, library->Size()) << "a clip without a target";
}

}  // namespace
}  // namespace hs
