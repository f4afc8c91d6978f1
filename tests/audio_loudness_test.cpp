// Loudness: the meter against known signals, every shipped clip against its target as the game
// plays it, and the master bus through scenes where many sounds meet.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <mutex>
#include <numbers>
#include <thread>

#include "engine/audio/audio_device.h"
#include "engine/audio/loudness_meter.h"
#include "engine/audio/sound_library.h"
#include "support/shipped_sounds.h"
#include "support/temp_dir.h"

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

using ShippedLoudness = test::ShippedSoundsSuite;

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
    {"music_map2", 1.0f, Kind::Music},
    {"music_map3", 1.0f, Kind::Music},
    {"music_map4", 1.0f, Kind::Music},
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

namespace hs {
namespace {

// ---- scenes through the master bus --------------------------------------------------------------

// The game's sources on a mono null device with the real master bus, fed from the shipped clips.
class MixScene : public ShippedLoudness {
protected:
    MixScene() {
        // music is made as it plays; this mix waits for it where a sound card would not
        mixer.SetWaitForStreams(true);
    }
    NullAudioDevice device{{.channels = 1}};
    AudioMixer& mixer = *device.Access();

    VoiceId Source(const char* clip, float volume, bool loop = false) {
        const ClipRef found = library->Find(clip);
        return mixer.CreateVoice({.clip = found, .loop = loop, .volume = volume});
    }
    std::vector<float> Render(double seconds) {
        return device.Render(static_cast<size_t>(seconds * kAudioSampleRate));
    }
    static void Append(std::vector<float>& to, const std::vector<float>& more) {
        to.insert(to.end(), more.begin(), more.end());
    }
    // Bus output must stay under -1 dBTP, and the guard curve must never have to bend it.
    static void ExpectClean(const std::vector<float>& out) {
        EXPECT_LE(TruePeakDb(out), -1.0 + 0.1);
        float peak = 0.0f;
        for (float s : out) peak = std::max(peak, std::fabs(s));
        EXPECT_LT(peak, MasterBus::kGuardKnee) << "the last-guard curve bent the signal";
    }
};

TEST_F(MixScene, ADeathOverTheMusicStaysUnderTheCeiling) {
    // the body breaks apart: three parts land at once, two and two more a third of a second on
    mixer.Play(Source("music_map0", 1.0f, true));
    (void)Render(3.0);
    mixer.Play(Source("audioClipDie", 0.5f));
    std::vector<VoiceId> parts;
    for (int i = 0; i < 7; ++i) parts.push_back(Source("audioClipPartImpact", 0.6f));
    for (int i = 0; i < 3; ++i) mixer.Play(parts[i]);
    std::vector<float> out = Render(0.317);
    for (int i = 3; i < 5; ++i) mixer.Play(parts[i]);
    Append(out, Render(0.016));
    for (int i = 5; i < 7; ++i) mixer.Play(parts[i]);
    Append(out, Render(1.5));
    ExpectClean(out);
    EXPECT_GT(MeasureLoudness(out).momentaryMax, -18.0) << "the death is heard over the music";
}

TEST_F(MixScene, EverySourceAtOnceStaysUnderTheCeiling) {
    mixer.Play(Source("music_map1", 1.0f, true));
    (void)Render(3.0);
    mixer.Play(Source("audioClipRun", 0.5f, true));
    mixer.Play(Source("audioClipBayGau", 1.0f));
    mixer.Play(Source("audioClipWin", 1.0f));
    mixer.Play(Source("audioClipSlideDoor", 1.0f));
    mixer.Play(Source("audioClipPartImpact", 0.6f));
    ExpectClean(Render(3.0));
}

TEST_F(MixScene, MusicAndARunLoopLeaveHeadroomAndTheLimiterIdle) {
    mixer.Play(Source("music_map0", 1.0f, true));
    mixer.Play(Source("audioClipRun", 0.5f, true));
    (void)Render(3.0);
    const std::vector<float> out = Render(20.0);
    // the music is held to -10 dBTP and the footsteps to -13 in the game
    EXPECT_LE(TruePeakDb(out), -5.5) << "a bed of music and footsteps leaves about 6 dB";
    EXPECT_EQ(mixer.Bus().DeepestReductionDb(), 0.0f);
}

TEST_F(MixScene, AMinuteOfPlayIsAboutAsLoudAsAPhoneGame) {
    // music and footsteps all along, a pick-up or jump every two seconds, a jingle at the end
    mixer.Play(Source("music_map0", 1.0f, true));
    (void)Render(3.0);
    mixer.Play(Source("audioClipRun", 0.5f, true));
    const VoiceId game = Source("audioClipCoin", 1.0f);
    const VoiceId character = Source("audioClipJump", 0.5f);
    std::vector<float> out;
    for (int i = 0; i < 30; ++i) {
        mixer.Play(i % 2 ? character : game);
        Append(out, Render(2.0));
    }
    mixer.SetClip(game, library->Find("audioClipWin"));
    mixer.Play(game);
    Append(out, Render(3.0));
    const double integrated = MeasureLoudness(out).integrated;
    EXPECT_GT(integrated, -19.0);
    EXPECT_LT(integrated, -14.0);
    ExpectClean(out);
}

// ---- voices, fades and ducking ------------------------------------------------------------------

float LargestStepIn(const std::vector<float>& samples) {
    float largest = 0.0f;
    for (size_t i = 1; i < samples.size(); ++i)
        largest = std::max(largest, std::fabs(samples[i] - samples[i - 1]));
    return largest;
}

ClipRef Steady(const char* name, ClipPlayback playback, float level = 0.25f,
               size_t frames = 48000) {
    auto clip = std::make_shared<AudioClip>(name, std::vector<float>(frames, level));
    clip->playback = playback;
    return clip;
}

// Renders as a sound card asks for it, a block of 1024 frames at a time.
std::vector<float> RenderInBlocks(NullAudioDevice& device, size_t frames) {
    std::vector<float> out;
    while (out.size() < frames) {
        const std::vector<float> block = device.Render(std::min<size_t>(1024, frames - out.size()));
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

double Rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

TEST(AudioMix, MusicDucksUnderAJingleAndComesBack) {
    NullAudioDevice device{{.channels = 1, .bus = {.limit = false}}};
    AudioMixer& mixer = *device.Access();
    const VoiceId music =
        mixer.CreateVoice({.clip = Steady("bed", {.role = ClipRole::Music}), .loop = true});
    const VoiceId jingle = mixer.CreateVoice(
        {.clip = Steady("fanfare", {.role = ClipRole::Jingle}, 0.0f, kAudioSampleRate)});
    mixer.Play(music);
    const std::vector<float> alone = device.Render(4800);
    mixer.Play(jingle);
    const std::vector<float> under = RenderInBlocks(device, kAudioSampleRate);
    const double duck = GainToDb(Rms(under, 24000, 48000) / Rms(alone, 0, 4800));
    EXPECT_LE(duck, -3.0);
    EXPECT_GE(duck, -6.0);
    std::vector<float> after = RenderInBlocks(device, 2 * kAudioSampleRate);
    EXPECT_NEAR(Rms(after, 72000, 96000), Rms(alone, 0, 4800), 0.01) << "back up once it ends";
    EXPECT_LT(LargestStepIn(under), 0.005) << "the duck is a ramp, not a step";
}

// The map's track, its making held until `finished`: made whole (deferred) or as it plays.
ClipRef HeldTrack(std::shared_future<void> finished, bool streamed) {
    auto map = std::make_shared<AudioClip>("map");
    map->playback.role = ClipRole::Music;
    if (!streamed) {
        map->deferred = std::make_shared<DeferredSamples>(
            [finished] {
                finished.wait();
                return std::vector<float>(48000, -0.25f);
            },
            48000);
        return map;
    }
    struct Steady : SampleSource {
        void Read(std::span<float> out) override { std::fill(out.begin(), out.end(), -0.25f); }
    };
    map->streamed = std::make_shared<StreamedSamples>(
        [finished]() -> std::unique_ptr<SampleSource> {
            finished.wait();
            return std::make_unique<Steady>();
        },
        48000);
    return map;
}

TEST(AudioMix, AMusicSwitchKeepsTheOldTrackUntilTheNewOneIsMade) {
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "made as it plays" : "made whole");
        NullAudioDevice device{{.channels = 1, .bus = {.limit = false}}};
        AudioMixer& mixer = *device.Access();
        const VoiceId music = mixer.CreateVoice(
            {.clip = Steady("home", {.role = ClipRole::Music}), .loop = true, .volume = 1.0f});
        mixer.Play(music);
        (void)device.Render(1024);
        // the map's track is made on a worker that finishes when the test says so
        std::promise<void> finish;
        mixer.SetClip(music, HeldTrack(finish.get_future().share(), streamed));
        mixer.SetLoop(music, true);
        mixer.Play(music);
        const std::vector<float> waiting = RenderInBlocks(device, 4096);
        EXPECT_NEAR(waiting.back(), 0.25f, 1e-5) << "the home track plays on meanwhile";
        finish.set_value();
        std::vector<float> switched;
        for (int i = 0; i < 200 && (switched.empty() || switched.back() > -0.2f); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            switched = RenderInBlocks(device, 1024);
        }
        ASSERT_FALSE(switched.empty());
        EXPECT_NEAR(switched.back(), -0.25f, 1e-5) << "then the map's track, the home one faded";
    }
}

// A streamed track through the mixer: the samples its worker makes, lap after lap, in the
// blocks a sound card asks for (the ring, a little over a second, wraps several times).
TEST(AudioMix, AStreamedTrackSoundsAsItsSamplesLapAfterLap) {
    test::TempDir dir;
    std::ofstream(dir.Path() / "track.json") << R"({"role": "music", "loop": true,
        "loudness": -14, "sequences": [{"tempo": 240, "notes": "C4 E4 G4 C5",
        "envelope": {"release": 0.3}}]})";
    Result<SoundLibrary> library = SoundLibrary::LoadFolder(dir.Path());
    ASSERT_TRUE(library.ok()) << library.error();
    const ClipRef track = library.value().Find("track");
    ASSERT_TRUE(track && track->streamed);
    const std::vector<int16_t> samples = track->streamed->All();
    NullAudioDevice device{{.channels = 1, .bus = {.limit = false}}};
    AudioMixer& mixer = *device.Access();
    mixer.SetWaitForStreams(true);
    mixer.Play(mixer.CreateVoice({.clip = track, .loop = true}));
    const std::vector<float> out = RenderInBlocks(device, 7 * samples.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], samples[i % samples.size()] * TrackRing::kUnit, 1e-6f)
            << "at frame " << i;
}

TEST(AudioMix, TracksSharingATurnAreMadeOneAfterAnother) {
    // Two tracks asked for at once (a scene switching its music as it opens): each render
    // holds a whole track of floats, so the second waits for the first.
    auto turn = std::make_shared<std::mutex>();
    std::atomic<int> rendering{0}, most{0};
    const auto render = [&](float value) {
        return [&, value] {
            const int now = ++rendering;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            --rendering;
            return std::vector<float>(4800, value);
        };
    };
    DeferredSamples home(render(0.5f), 4800, turn), map(render(-0.5f), 4800, turn);
    DeferredSamples::Samples a = home.TryGet(), b = map.TryGet();
    for (int i = 0; i < 400 && (!a || !b); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!a) a = home.TryGet();
        if (!b) b = map.TryGet();
    }
    ASSERT_TRUE(a && b) << "both tracks are made";
    EXPECT_EQ(most, 1);
    EXPECT_EQ(a->front(), 16384);  // 0.5 of full scale, rounded
    EXPECT_EQ(b->back(), -16384);
}

TEST(AudioMix, AClipSoundsAtMostItsVoiceCapOverAllSources) {
    NullAudioDevice device{{.channels = 1, .bus = {.limit = false}}};
    AudioMixer& mixer = *device.Access();
    const ClipRef thud = Steady("thud", {.maxVoices = 2});
    std::vector<VoiceId> parts;
    for (int i = 0; i < 5; ++i) parts.push_back(mixer.CreateVoice({.clip = thud}));
    for (VoiceId part : parts) mixer.Play(part);
    const std::vector<float> out = device.Render(2 * AudioMixer::kFadeFrames);
    EXPECT_NEAR(out.back(), 2 * 0.25f, 1e-5) << "two copies sound, the older ones faded";
    EXPECT_LT(LargestStepIn(out), 0.01) << "the copies taken away faded out";
    EXPECT_TRUE(mixer.IsPlaying(parts[4]));
    EXPECT_FALSE(mixer.IsPlaying(parts[0]));
}

TEST(AudioMix, JitterKeepsRepeatsApartAndEveryRunTheSame) {
    std::vector<float> tone(4800);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(0.05f * float(i));
    const auto render = [&](uint32_t seed, ClipPlayback playback) {
        NullAudioDevice device{{.channels = 1, .bus = {.limit = false}, .jitterSeed = seed}};
        AudioMixer& mixer = *device.Access();
        auto clip = std::make_shared<AudioClip>("coin", tone);
        clip->playback = playback;
        const VoiceId a = mixer.CreateVoice({.clip = clip});
        const VoiceId b = mixer.CreateVoice({.clip = clip});
        mixer.Play(a);
        mixer.Play(b);
        return device.Render(tone.size());
    };
    const auto unlikeTwice = [&](const std::vector<float>& out) {
        float most = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
            most = std::max(most, std::fabs(out[i] - 2 * tone[i]));
        return most;
    };
    EXPECT_LT(unlikeTwice(render(7, {})), 1e-6f) << "without jitter two plays sum exactly";
    const ClipPlayback jittered{.pitchJitter = 0.5f, .startJitter = 0.004f};
    const std::vector<float> first = render(7, jittered);
    EXPECT_GT(unlikeTwice(first), 0.1f) << "with jitter they do not";
    EXPECT_EQ(first, render(7, jittered)) << "the same seed, the same sound";
}

}  // namespace
}  // namespace hs
