// Audio layer: the mixer as the game's sources use it, the null and SDL devices, the recipe
// synthesizer and the shipped sound content.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

#include "engine/audio/audio_device.h"
#include "engine/audio/loudness_meter.h"
#include "engine/audio/master_bus.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/audio/sound_library.h"
#include "engine/audio/synthesizer.h"
#include "engine/core/log.h"
#include "support/shipped_sounds.h"
#include "support/temp_dir.h"

namespace hs {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Frame i holds scale times (i + 1), so no frame is zero at the default scale, and 100 frames run
// from 0.001 to 0.1. That is small enough for two clips to be summed well below full scale. A
// negative scale gives a second ramp that can be told apart in a mix.
ClipRef MakeClip(std::string name, size_t frames, float scale = 0.001f) {
    AudioClip clip(std::move(name));
    // a ramp, so a sample's value tells where in the clip it came from
    for (size_t i = 0; i < frames; ++i) clip.samples.push_back(scale * static_cast<float>(i + 1));
    // The finished clip is moved into a shared const object, so a test can hold the same pointer
    // as the mixer and compare it by identity later.
    return std::make_shared<const AudioClip>(std::move(clip));
}

// The clip's samples from `from` for `count` frames, wrapping, times `gain`.
std::vector<float> Expected(const ClipRef& clip, size_t from, size_t count, float gain = 1.0f) {
    // Reading 20 frames from 90 of a 100-frame clip gives frames 90 to 99 and then 0 to 9, which
    // is what a looping voice should deliver. The clip must not be empty, because its size is the
    // divisor of the wrap.
    std::vector<float> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(clip->samples[(from + i) % clip->samples.size()] * gain);
    return out;
}

// The size check comes first because the loop indexes both vectors by the actual length. A failed
// ASSERT leaves only this helper, so the calling test still runs its later checks.
void ExpectSamples(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        // The tolerance absorbs float rounding from gains and sums. Neighbouring ramp samples
        // differ by 0.001 at the default scale, a thousand times more, so playback that is off by
        // a single frame still fails.
        ASSERT_NEAR(actual[i], expected[i], 1e-6f) << "at sample " << i;
    }
}

std::vector<float> Zeros(size_t count) {
    return std::vector<float>(count, 0.0f);
}

// Transport checks compare samples one for one, so the master bus (with its latency) is left out.
constexpr MasterBusDesc kRawBus{.limit = false};

// Each test gets a fresh device, mixer and stopped voice. The members depend on each other in
// declaration order: the mixer is reached through the device, and the voice needs both the mixer
// and the clip, so reordering them would use members before they are built.
class AudioMixerTest : public ::testing::Test {
protected:
    // With one channel a frame is one sample, so Render(n) returns n values that can be compared
    // with clip samples directly.
    NullAudioDevice device{{.channels = 1, .bus = kRawBus}};
    // the null device's lock does nothing, so holding the mixer past the access is fine here
    AudioMixer& mixer = *device.Access();
    ClipRef clip = MakeClip("ramp", 100);
    VoiceId voice = mixer.CreateVoice({.name = "audioGame", .clip = clip});
};

// ---- mixer --------------------------------------------------------------------------------------

TEST_F(AudioMixerTest, DeliversTheClipScaledByVolumeAndMasterThenStops) {
    struct Case {
        float volume, master, gain;
    };
    // Volume and master multiply, as in 0.5 times 0.5 giving 0.25. The cases reuse one voice, so
    // each relies on the one before having ended, and each sets both levels because they persist
    // in the mixer.
    for (const Case& c : {Case{1.0f, 1.0f, 1.0f}, Case{0.5f, 1.0f, 0.5f}, Case{0.5f, 0.5f, 0.25f},
                          Case{3.0f, 1.0f, 1.0f} /* volume clamps to 1 */}) {
        SCOPED_TRACE(c.volume);
        mixer.SetVolume(voice, c.volume);
        mixer.SetMasterVolume(c.master);
        mixer.Play(voice);
        std::vector<float> expected = Expected(clip, 0, 100, c.gain);
        // The clip has 100 frames and 150 are rendered, so the last 50 must be silent: the
        // one-shot may neither wrap nor hold its last sample.
        expected.resize(150, 0.0f);
        ExpectSamples(device.Render(150), expected);
        EXPECT_FALSE(mixer.IsPlaying(voice));
        // A voice that runs out is rewound to 0 rather than left at the clip's end.
        EXPECT_EQ(mixer.Time(voice), 0.0);
    }
}

TEST(AudioMixer, StereoOutputCarriesTheSameSignalOnBothChannels) {
    NullAudioDevice device{{.channels = 2, .bus = kRawBus}};
    const ClipRef clip = MakeClip("ramp", 10);
    const VoiceId voice = device.Access()->CreateVoice({.clip = clip});
    device.Access()->Play(voice);
    const std::vector<float> out = device.Render(10);
    // Output is interleaved: frame i has its left sample at 2i and its right at 2i + 1, so ten
    // frames come back as twenty values.
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_FLOAT_EQ(out[2 * i], clip->samples[i]);
        EXPECT_FLOAT_EQ(out[2 * i + 1], clip->samples[i]);
    }
}

TEST_F(AudioMixerTest, LoopWrapsToTheStartAndKeepsPlaying) {
    mixer.SetLoop(voice, true);
    mixer.Play(voice);
    ExpectSamples(device.Render(250), Expected(clip, 0, 250));
    EXPECT_TRUE(mixer.IsPlaying(voice));
    // Time is the position inside the clip, not the total played. 250 frames of a 100-frame loop
    // are two laps and 50 frames, so 50 is expected.
    EXPECT_DOUBLE_EQ(mixer.Time(voice), 50.0 / kAudioSampleRate);
}

// The largest step between neighbouring samples: a hard cut of a loud sound shows as one big step.
float LargestStep(const std::vector<float>& samples, float before = 0.0f) {
    // The caller passes in `before` the level heard just before the first sample, so a cut on the
    // border between two Render calls counts too. For samples 0, 0, 0 after a level of 0.5 the
    // result is 0.5; with the default of 0 such a cut would go unseen.
    float largest = 0.0f;
    for (float s : samples) {
        largest = std::max(largest, std::fabs(s - before));
        before = s;
    }
    return largest;
}

TEST_F(AudioMixerTest, PauseFadesOutHoldsThePositionAndUnpauseFadesBackIn) {
    // a steady level, so any cut would be a step of the whole level
    const auto steady =
        std::make_shared<const AudioClip>("steady", std::vector<float>(48000, 0.5f));
    // SetClip only loads the clip, and it is Play that starts it. The clip lasts 48000 frames, so
    // it cannot run out during the test and pass for a fade.
    mixer.SetClip(voice, steady);
    mixer.Play(voice);
    (void)device.Render(300);
    mixer.Pause(voice);
    // The state changes at the request, before anything is rendered: the voice counts as paused
    // while its fade is still to be heard.
    EXPECT_FALSE(mixer.IsPlaying(voice));
    EXPECT_TRUE(mixer.IsPaused(voice));
    // The 20 extra frames show that the fade is over after kFadeFrames at the latest, since they
    // must be pure silence.
    const std::vector<float> fading = device.Render(AudioMixer::kFadeFrames + 20);
    EXPECT_LT(LargestStep(fading, 0.5f), 0.01f) << "the pause fades instead of cutting";
    ExpectSamples({fading.end() - 20, fading.end()}, Zeros(20));
    // The frames heard during the fade do not move the position: it stays at the 300 frames played
    // before the pause, so resuming repeats nothing but the faded part.
    EXPECT_DOUBLE_EQ(mixer.Time(voice), 300.0 / kAudioSampleRate);
    mixer.Unpause(voice);
    const std::vector<float> back = device.Render(AudioMixer::kFadeFrames + 20);
    EXPECT_LT(LargestStep(back), 0.01f) << "the unpause fades in";
    EXPECT_FLOAT_EQ(back.back(), 0.5f);
    // After the unpause the fade-in frames do count as played, so the position is 300 plus
    // everything rendered since. The output is mono, which makes back.size() a frame count.
    EXPECT_DOUBLE_EQ(mixer.Time(voice), (300.0 + back.size()) / kAudioSampleRate);
}

TEST_F(AudioMixerTest, PlayOverALoopFadesTheLoopOut) {
    // the run loop is playing when the jump comes
    const auto steady = std::make_shared<const AudioClip>("run", std::vector<float>(4800, 0.5f));
    mixer.SetClip(voice, steady);
    mixer.SetLoop(voice, true);
    mixer.Play(voice);
    (void)device.Render(1000);
    // The new clip is all zeros, so whatever is heard after the second Play comes from the loop
    // being replaced. The 0.5 level must sink to nothing within the fade.
    mixer.SetClip(voice, std::make_shared<const AudioClip>("jump", std::vector<float>(4800, 0.0f)));
    // Looping belongs to the voice, not to the clip, so it has to be switched off before Play or
    // the jump would repeat as the run did.
    mixer.SetLoop(voice, false);
    mixer.Play(voice);
    const std::vector<float> after = device.Render(AudioMixer::kFadeFrames + 10);
    EXPECT_LT(LargestStep(after, 0.5f), 0.01f) << "the loop fades instead of cutting";
    // A replaced one-shot plays on to its end, but a loop has no end and would sound for ever, so
    // here the tail must be silent once the fade is done.
    ExpectSamples({after.end() - 10, after.end()}, Zeros(10));
}

TEST_F(AudioMixerTest, UnpauseDoesNotStartAVoiceThatWasNotPaused) {
    mixer.Unpause(voice);
    EXPECT_FALSE(mixer.IsPlaying(voice));
    mixer.Pause(voice);  // nothing playing: stays stopped, not paused
    mixer.Unpause(voice);
    EXPECT_FALSE(mixer.IsPlaying(voice));
    ExpectSamples(device.Render(10), Zeros(10));
}

TEST_F(AudioMixerTest, MuteSilencesButTheVoiceKeepsPlayingAndAdvancing) {
    mixer.Play(voice);
    // Muting comes before the first render, so even frame 0 must be silent.
    mixer.SetMute(voice, true);
    ExpectSamples(device.Render(30), Zeros(30));
    EXPECT_TRUE(mixer.IsPlaying(voice));
    EXPECT_DOUBLE_EQ(mixer.Time(voice), 30.0 / kAudioSampleRate);
    mixer.SetMute(voice, false);
    // The first audible frame is clip frame 30, exactly and at full level: the position moved on
    // under the mute, and lifting it involves no fade.
    ExpectSamples(device.Render(20), Expected(clip, 30, 20));
}

TEST_F(AudioMixerTest, PlayRestartsFromTheStartAndTheSoundItReplacesRingsOut) {
    mixer.Play(voice);
    (void)device.Render(40);
    mixer.Play(voice);
    // Time reports the newest play only. The one that rings out is no longer visible through the
    // voice's handle.
    EXPECT_DOUBLE_EQ(mixer.Time(voice), 0.0);
    // the new play from the start, and the first one going on where it was
    std::vector<float> expected = Expected(clip, 0, 10);
    const std::vector<float> ringing = Expected(clip, 40, 10);
    // Both plays add up sample by sample. The first value is frame 0 plus frame 40, which is 0.001
    // + 0.041 = 0.042.
    for (size_t i = 0; i < 10; ++i) expected[i] += ringing[i];
    ExpectSamples(device.Render(10), expected);

    // the game's "second request on a source replaces the first": set clip, then play; both
    // one-shots are heard
    const ClipRef other = MakeClip("other", 50, -0.002f);
    mixer.SetClip(voice, other);
    // Changing the clip ends the voice's playing state at once, so code that swaps clips has to
    // call Play again to be heard.
    EXPECT_FALSE(mixer.IsPlaying(voice)) << "a new clip waits for Play";
    mixer.Play(voice);
    EXPECT_EQ(mixer.Clip(voice), other);
    EXPECT_TRUE(mixer.IsPlaying(voice));
}

TEST_F(AudioMixerTest, StopFadesOutRewindsAndStaysStopped) {
    const auto steady =
        std::make_shared<const AudioClip>("steady", std::vector<float>(48000, 0.25f));
    mixer.SetClip(voice, steady);
    mixer.Play(voice);
    // No frames are rendered between the two plays, so both copies sit at the same position and
    // add up to 0.25 + 0.25 = 0.5. That sum is the level the step check below starts from.
    mixer.Play(voice);  // the first play rings out beside the second; the stop fades both
    (void)device.Render(40);
    mixer.Stop(voice);
    EXPECT_FALSE(mixer.IsPlaying(voice));
    // The rewind is immediate and does not wait for the fade, unlike a pause, which keeps the
    // position.
    EXPECT_EQ(mixer.Time(voice), 0.0);
    const std::vector<float> fading = device.Render(AudioMixer::kFadeFrames + 10);
    EXPECT_LT(LargestStep(fading, 0.5f), 0.01f);
    ExpectSamples({fading.end() - 10, fading.end()}, Zeros(10));
    mixer.Unpause(voice);
    EXPECT_FALSE(mixer.IsPlaying(voice)) << "a stopped voice does not resume";
}

TEST_F(AudioMixerTest, TwoVoicesSum) {
    const ClipRef other = MakeClip("other", 60, -0.0005f);
    // At half volume this voice adds -0.00025 times (i + 1) to the ramp's 0.001 times (i + 1), so
    // the first 60 frames carry 0.00075 times (i + 1) and the remaining 40 the ramp alone.
    const VoiceId second = mixer.CreateVoice({.clip = other, .volume = 0.5f});
    mixer.Play(voice);
    mixer.Play(second);
    std::vector<float> expected = Expected(clip, 0, 100);
    const std::vector<float> half = Expected(other, 0, 60, 0.5f);
    for (size_t i = 0; i < half.size(); ++i) expected[i] += half[i];
    ExpectSamples(device.Render(100), expected);
}

TEST(AudioMixer, GuardCurvePassesEverythingUnderItsKneeAndStaysBelowFullScale) {
    // Exact equality is wanted here: up to and including the knee the input must come back
    // unchanged, not merely close to it.
    EXPECT_EQ(SoftLimit(0.5f), 0.5f);
    EXPECT_EQ(SoftLimit(-MasterBus::kGuardKnee), -MasterBus::kGuardKnee);
    float previous = MasterBus::kGuardKnee;
    // Strict growth is asked only up to 1.5. Far above the knee a flattening curve can round
    // neighbouring results to the same float, so larger inputs are tested for the ceiling alone.
    for (float in : {0.95f, 1.0f, 1.5f}) {
        EXPECT_GT(SoftLimit(in), previous) << in;  // louder in stays louder out
        previous = SoftLimit(in);
    }
    for (float in : {0.95f, 1.0f, 1.5f, 3.0f, 1e6f}) {
        EXPECT_LE(SoftLimit(in), MasterBus::kGuardCeiling) << in;
        // The curve must treat both signs alike, otherwise a symmetric wave would come out
        // lopsided.
        EXPECT_EQ(SoftLimit(-in), -SoftLimit(in)) << in;
    }
    static_assert(MasterBus::kGuardCeiling < 1.0f);
    // the limiter's ceiling lies below the knee: the curve is only a last guard
    static_assert(MasterBus::kGuardKnee > 0.8913f);
}

TEST(MasterBus, LimiterSeesPeaksComingHoldsTheCeilingAndRecovers) {
    // a quiet tone, a burst 7 dB over the ceiling for 100 ms, then the quiet tone again
    const auto tone = [](size_t i, float amplitude) {
        // The phase is computed from the absolute frame, so the tone runs on without a break when
        // the amplitude changes, and the only event in the signal is the change of level.
        return amplitude * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / kAudioSampleRate);
    };
    // At 48000 frames a second the burst runs from 100 ms to 200 ms, which leaves 800 ms of quiet
    // tone to watch the recovery.
    const size_t loudFrom = 4800, loudTo = 9600, total = 48000;
    std::vector<float> in(total);
    // The burst's 2.0 against a ceiling of about 0.891 is a ratio of 2.245, or 7.02 dB. The quiet
    // 0.2 lies far below the ceiling and needs no reduction.
    for (size_t i = 0; i < total; ++i) in[i] = tone(i, i >= loudFrom && i < loudTo ? 2.0f : 0.2f);
    MasterBus bus;
    std::vector<float> out = in;
    // Process works in place, so the input is kept in a copy for the comparisons below.
    bus.Process(out);
    const size_t lag = bus.Latency();
    EXPECT_GE(lag, 48u);  // 1 to 2 ms of look-ahead
    EXPECT_LE(lag, 96u);
    // Output i + lag belongs to input i. The comparison stops a further lag before the burst,
    // because a limiter that looks ahead may lower the gain before the loud part arrives. With a
    // lag of 72, for example, outputs 72 to 4727 are compared.
    for (size_t i = 0; i + lag < loudFrom - lag; ++i)
        ASSERT_FLOAT_EQ(out[i + lag], in[i]) << "quiet signals pass untouched, only later";
    float peak = 0.0f;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, static_cast<float>(std::pow(10.0, -1.0 / 20.0))) << "the ceiling holds";
    // The peak alone would not show which stage did the work. Below the knee the guard curve
    // changes nothing, so a peak under it must be the limiter's doing.
    EXPECT_LT(peak, MasterBus::kGuardKnee) << "the limiter, not the guard curve, held it";
    // The loudest input needs 7.02 dB taken off, and the check accepts 7.32 to 7.92 dB. The
    // limiter is thus expected to go slightly deeper than strictly necessary, but by less than 1
    // dB.
    EXPECT_NEAR(bus.DeepestReductionDb(), GainToDb(2.0 / 0.891) + 0.6, 0.3);
    // the gain comes back over tens of milliseconds, not at once and not never
    const auto gainAt = [&](size_t frame) {
        // The gain is the output's peak divided by the input's over the same 480 frames, with the
        // lag taken out. Those 10 ms hold more than four periods of the 440 Hz tone, so both peaks
        // are true crests and not a chance point on the slope.
        float most = 0.0f, wanted = 0.0f;
        for (size_t i = frame; i < frame + 480; ++i) {
            most = std::max(most, std::fabs(out[i + lag]));
            wanted = std::max(wanted, std::fabs(in[i]));
        }
        return most / wanted;
    };
    // The burst leaves the gain near 0.42, which is about -7.6 dB. 10 ms later it must still be
    // under 0.6, since a sudden return would be heard as a jump in level.
    EXPECT_LT(gainAt(loudTo + 480), 0.6f);
    EXPECT_GT(gainAt(loudTo + 9600), 0.75f) << "200 ms after the burst";
    // This window starts about 0.76 s after the burst, when the gain must be practically back to
    // 1. It also ends early enough for i + lag to stay inside the output.
    EXPECT_GT(gainAt(total - 2000), 0.97f);
}

TEST_F(AudioMixerTest, DestroyedVoiceHandlesGoStaleEvenWhenTheSlotIsReused) {
    mixer.Play(voice);
    // The voice is destroyed while it plays, so its sound has to fade after the handle has already
    // become invalid.
    mixer.DestroyVoice(voice);
    EXPECT_FALSE(mixer.IsValid(voice));
    EXPECT_FALSE(mixer.IsPlaying(voice));
    const std::vector<float> fading = device.Render(AudioMixer::kFadeFrames + 10);
    ExpectSamples({fading.end() - 10, fading.end()}, Zeros(10));

    const VoiceId reused = mixer.CreateVoice({.clip = clip});
    // The index is the same for both voices, so the index alone cannot tell the stale handle from
    // the new one: validity has to depend on something else in the handle. Without this check the
    // test could pass merely because another slot was used.
    EXPECT_EQ(reused.index1, voice.index1);
    EXPECT_FALSE(mixer.IsValid(voice));
    mixer.Play(voice);  // stale: ignored, must not start the new voice
    EXPECT_FALSE(mixer.IsPlaying(reused));
    // Only the live voice counts; the destroyed one leaves no trace in the total.
    EXPECT_EQ(mixer.VoiceCount(), 1);
}

TEST_F(AudioMixerTest, PlayWithoutAClipPlaysNothing) {
    const VoiceId empty = mixer.CreateVoice({.name = "audioCharacter"});
    mixer.Play(empty);
    EXPECT_FALSE(mixer.IsPlaying(empty));
    ExpectSamples(device.Render(10), Zeros(10));
}

// ---- null device recording ----------------------------------------------------------------------

TEST_F(AudioMixerTest, NullDeviceRecordsRequestsWithClipSettingsAndStreamTime) {
    mixer.SetLoop(voice, true);
    mixer.SetVolume(voice, 0.5f);
    mixer.Play(voice);
    // At 48000 Hz a frame of 1/60 s is 800 audio frames, and sixty of them make 48000. Rounding
    // that built up from frame to frame would show in the exact comparison that follows.
    for (int frame = 0; frame < 60; ++frame) device.Advance(1.0 / 60.0);
    EXPECT_DOUBLE_EQ(mixer.StreamTime(), 1.0) << "60 frames of 1/60 s are exactly one second";
    mixer.Pause(voice);
    mixer.SetMute(voice, true);
    mixer.SetClip(voice, MakeClip("audioClipCoin", 10));
    mixer.Play(voice);

    const std::vector<AudioEvent>& events = device.Events();
    // The four are Play, Pause, Mute and Play. Creating a voice, setting its loop, volume or clip
    // and advancing time add no entries; the settings show up as values inside the play's record
    // instead.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, AudioEventKind::Play);
    EXPECT_EQ(events[0].voice, voice);
    EXPECT_EQ(events[0].voiceName, "audioGame");
    EXPECT_EQ(events[0].clipName, "ramp");
    EXPECT_TRUE(events[0].loop);
    EXPECT_FLOAT_EQ(events[0].volume, 0.5f);
    // Times are on the stream's clock at the moment of the request: 0 before any advance, and 1.0
    // for the pause after sixty frames.
    EXPECT_EQ(events[0].time, 0.0);
    EXPECT_EQ(events[1].kind, AudioEventKind::Pause);
    EXPECT_DOUBLE_EQ(events[1].time, 1.0);
    EXPECT_EQ(events[2].kind, AudioEventKind::Mute);
    EXPECT_EQ(events[3].clipName, "audioClipCoin");
    // The list holds the clips of Play requests only, in order, so the pause and the mute do not
    // appear in it.
    EXPECT_THAT(device.PlayedClips(), ElementsAre("ramp", "audioClipCoin"));
    device.ClearEvents();
    EXPECT_TRUE(device.Events().empty());
}

TEST_F(AudioMixerTest, NullDeviceKeepsRecentRequestsOnly) {
    // A long headless run must not grow without end; the newest requests are always there.
    const size_t total = 5 * NullAudioDevice::kKeptEvents + 3;
    for (size_t i = 0; i < total; ++i) mixer.Play(voice);
    mixer.Pause(voice);
    const std::vector<AudioEvent>& events = device.Events();
    EXPECT_GE(events.size(), NullAudioDevice::kKeptEvents);
    // The upper bound is twice the limit, not the limit itself, which leaves the device free to
    // drop old events in batches instead of on every request.
    EXPECT_LE(events.size(), 2 * NullAudioDevice::kKeptEvents);
    // A single pause after thousands of plays shows that trimming removes entries from the old
    // end.
    EXPECT_EQ(events.back().kind, AudioEventKind::Pause);
}

TEST_F(AudioMixerTest, AdvanceMovesVoicesLikeRealPlayback) {
    mixer.Play(voice);
    device.Advance(60.0 / kAudioSampleRate);
    EXPECT_DOUBLE_EQ(mixer.Time(voice), 60.0 / kAudioSampleRate);
    // 40 of the clip's 100 frames are left and this step covers 48000, so an advance far beyond
    // the end must stop the voice and not wrap it.
    device.Advance(1.0);
    EXPECT_FALSE(mixer.IsPlaying(voice)) << "a one-shot ends once its length has passed";
}

// ---- SDL device ---------------------------------------------------------------------------------

TEST(SdlAudioDevice, CallbackPullsFromTheMixerOnTheDummyDriver) {
    // the dummy driver runs SDL's audio thread without a sound card, so this works on CI
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto opened = SdlAudioDevice::Open({.channels = 2, .bufferFrames = 512});
    // The variable is removed before the first assertion, because a failed ASSERT returns at once
    // and would leave the dummy driver set for the tests that follow.
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(opened.ok()) << opened.error();
    SdlAudioDevice& device = *opened.value();
    EXPECT_EQ(device.DriverName(), "dummy");
    // Access is asked for anew in each statement and not kept in a reference as the fixture does.
    // Here a real audio thread needs the mixer too, and holding the access across the wait below
    // would keep it out.
    const VoiceId voice = device.Access()->CreateVoice({.clip = MakeClip("tone", 4800)});
    device.Access()->Play(voice);
    // The clip is over after 0.1 s, so the 5 seconds only bound the wait on a slow machine. The
    // loop normally leaves as soon as the voice stops.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (device.Access()->IsPlaying(voice) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(device.Access()->IsPlaying(voice)) << "the 0.1 s clip never finished playing";
    // The clip is 4800 frames, or 0.1 s. A voice that ended without the stream having run that far
    // would mean that playback never went through the callback.
    EXPECT_GT(device.Access()->StreamTime(), 0.09);
}

// Sets an environment variable for the lifetime of the guard.
class ScopedEnv {
public:
    // The last argument lets the value replace one that is already set.
    ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
    ~ScopedEnv() { unsetenv(name_); }
    // Copying is forbidden because the first copy to be destroyed would unset the variable while
    // the other guard was still meant to hold it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* name_;
};

TEST(SdlAudioDevice, PlaysRequestedWhileOpeningInTheBackgroundAreHeardOnceItRuns) {
    // The guard is declared before the device and is therefore destroyed after it. The variable
    // stays set for as long as the worker thread may still be reading it.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    auto opened = SdlAudioDevice::OpenInBackground({.channels = 2, .bufferFrames = 512});
    ASSERT_TRUE(opened.ok()) << opened.error();
    SdlAudioDevice& device = *opened.value();
    // straight away, most likely before the worker has the device
    const VoiceId voice = device.Access()->CreateVoice({.clip = MakeClip("tone", 4800)});
    device.Access()->Play(voice);
    // This blocks until the worker has finished either way, and the driver's name is only checked
    // after it.
    ASSERT_EQ(device.WaitUntilOpened(), AudioDeviceState::Open) << device.FailureReason();
    EXPECT_EQ(device.DriverName(), "dummy");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (device.Access()->IsPlaying(voice) && std::chrono::steady_clock::now() < deadline) {
        // If an open device also moved with the frames, each pass would add 1/60 s on top of the
        // audio thread's progress and the voice would end too early.
        device.Update(1.0 / 60.0);  // an open device plays on its own thread, not on frames
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(device.Access()->IsPlaying(voice)) << "the 0.1 s clip never finished playing";
    EXPECT_GT(device.Access()->StreamTime(), 0.09) << "the clip was skipped, not played";
}

TEST(SdlAudioDevice, ADeviceThatNeverOpensSaysWhyOnceAndPlaysSilentlyWithTheFrames) {
    std::vector<std::string> log;
    // The sink writes into the local vector by reference, so the previous sink has to be put back
    // before the vector goes out of scope.
    LogSink previous = SetLogSink([&](LogLevel, std::string_view line) { log.emplace_back(line); });
    {
        // SDL does not know this driver, so starting audio fails in the worker. The inner block
        // ends the device and the variable before the sink is restored, which means that messages
        // from closing the device are counted as well.
        ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
        auto opened = SdlAudioDevice::OpenInBackground({});
        ASSERT_TRUE(opened.ok()) << "only bad settings fail at once: " << opened.error();
        SdlAudioDevice& device = *opened.value();
        ASSERT_EQ(device.WaitUntilOpened(), AudioDeviceState::Failed);
        EXPECT_THAT(device.FailureReason(), HasSubstr("cannot start SDL audio"));
        EXPECT_EQ(device.DriverName(), "");
        const VoiceId voice = device.Access()->CreateVoice({.clip = MakeClip("tone", 4800)});
        device.Access()->Play(voice);
        // With no audio thread, Update is the clock. The clip lasts 0.1 s: after 0.05 s it is half
        // done, and the further 0.06 s brings the total to 0.11 s, just past its end.
        device.Update(0.05);
        EXPECT_TRUE(device.Access()->IsPlaying(voice)) << "half the clip has passed";
        device.Update(0.06);
        EXPECT_FALSE(device.Access()->IsPlaying(voice)) << "a one-shot ends after its length";
    }
    SetLogSink(previous);
    ASSERT_EQ(log.size(), 1u) << "the failure is reported once, not every frame";
    EXPECT_THAT(log[0], HasSubstr("no sound device"));
    EXPECT_THAT(log[0], HasSubstr("cannot start SDL audio"));
}

TEST(SdlAudioDevice, DestroyedWhileStillOpeningClosesCleanly) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    // Several rounds are needed because an unbalanced start or stop of SDL audio may only show
    // when the next device is opened.
    for (int i = 0; i < 3; ++i) {
        auto opened = SdlAudioDevice::OpenInBackground({});
        ASSERT_TRUE(opened.ok()) << opened.error();
        // The voice is made while the worker may still be opening the device, so destruction also
        // has to cope with a mixer already in use.
        opened.value()->Access()->CreateVoice({.clip = MakeClip("tone", 480)});
    }  // each device waits for its worker, then closes; SDL audio is released every time
    // The guard is still in scope, so this last device uses the dummy driver too and needs no
    // sound card.
    auto again = SdlAudioDevice::Open({});
    ASSERT_TRUE(again.ok()) << "SDL audio was left in a bad state: " << again.error();
}

TEST(SdlAudioDevice, RejectsBadSettingsBeforeTouchingTheHardware) {
    // No driver is chosen in this test: the settings have to be refused before SDL is asked for
    // anything. Each error must state the allowed range and the value received.
    auto channels = SdlAudioDevice::Open({.channels = 6});
    ASSERT_FALSE(channels.ok());
    EXPECT_THAT(channels.error(), HasSubstr("channels must be 1 or 2, got 6"));
    auto buffer = SdlAudioDevice::Open({.bufferFrames = 0});
    ASSERT_FALSE(buffer.ok());
    EXPECT_THAT(buffer.error(), HasSubstr("buffer frames must be 64 to 16384, got 0"));
    auto background = SdlAudioDevice::OpenInBackground({.channels = 0});
    ASSERT_FALSE(background.ok()) << "bad settings fail at once, before any thread starts";
    EXPECT_THAT(background.error(), HasSubstr("channels must be 1 or 2, got 0"));
}

// ---- synthesizer --------------------------------------------------------------------------------

AudioClip Synth(const std::string& recipe) {
    Result<AudioClip> clip = SynthesizeClip(recipe, "test", "test.json");
    // ASSERT cannot be used in a function that returns a value, so a failure is only recorded and
    // an empty clip handed back.
    EXPECT_TRUE(clip.ok()) << clip.error();
    return clip.ok() ? std::move(clip).value() : AudioClip{};
}

// Largest absolute sample within `window` seconds centred on `t`: the envelope of a steady tone.
float LevelAt(const AudioClip& clip, double t, double window = 0.002) {
    // The start is held at 0 before the cast, since a negative double has no valid unsigned value.
    // For t = 0.1 the default window is about frames 4752 to 4848, which is four periods at 2000
    // Hz, enough to meet a crest. A window beyond the clip's end gives 0.
    const auto from = static_cast<size_t>(std::max(0.0, (t - window / 2) * kAudioSampleRate));
    const auto to =
        std::min(clip.samples.size(), static_cast<size_t>((t + window / 2) * kAudioSampleRate));
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(clip.samples[i]));
    return peak;
}

// Frequency of a tone from its rising zero crossings between two times.
double MeasureHz(const AudioClip& clip, double from, double to) {
    const auto first = static_cast<size_t>(from * kAudioSampleRate);
    const auto last = static_cast<size_t>(to * kAudioSampleRate);
    int crossings = 0;
    // The loop starts one frame in because each step looks back at its predecessor. A 440 Hz tone
    // gives 352 crossings between 0.1 s and 0.9 s, and 352 / 0.8 = 440. One crossing more or less
    // shifts that result by 1.25 Hz, so tolerances must be wider than this. The range has to lie
    // within the clip.
    for (size_t i = first + 1; i < last; ++i) {
        crossings += clip.samples[i - 1] < 0.0f && clip.samples[i] >= 0.0f;
    }
    return crossings / (to - from);
}

TEST(Synthesizer, IsDeterministicIncludingNoiseAndTheSeedMatters) {
    const std::string recipe = R"({"seed": 4, "layers": [{"wave": "noise", "length": 0.1},
        {"wave": "saw", "freq": {"start": 200, "end": 800}, "length": 0.1}]})";
    const AudioClip a = Synth(recipe);
    const AudioClip b = Synth(recipe);
    EXPECT_EQ(a.samples, b.samples);
    // Two silent clips would also be equal, so the recipe must be shown to make real sound.
    EXPECT_GT(MeasureSamples(a.samples).rms, 0.1f);
    std::string reseeded = recipe;
    // The first 4 in the text is the seed's value, so only the seed changes. A recipe edited to
    // have an earlier 4 would break this replacement.
    reseeded.replace(reseeded.find("4"), 1, "5");
    EXPECT_NE(Synth(reseeded).samples, a.samples);
}

TEST(Synthesizer, ClipLengthFollowsTheSounds) {
    struct Case {
        const char* recipe;
        double seconds;
    };
    // At 120 beats a minute a beat lasts 0.5 s. In the repeated sequence four beats make 2 s, two
    // passes 4 s, and the 0.5 s release brings it to 4.5 s. The looped one has one beat of note
    // and three of rest, so it stays at 2 s. An explicit length cuts the 1 s layer down to 0.25 s.
    const Case cases[] = {
        // start + gate + release
        {R"({"layers": [{"start": 0.1, "length": 0.2, "envelope": {"release": 0.1}}]})", 0.4},
        // the attack always completes, even with a zero gate
        {R"({"layers": [{"length": 0, "envelope": {"attack": 0.05, "release": 0.05}}]})", 0.1},
        {R"({"length": 0.25, "layers": [{"length": 1}]})", 0.25},
        // four beats at 120 bpm, played twice, plus the last note's release
        {R"({"sequences": [{"tempo": 120, "repeat": 2, "notes": "C4 D4 E4:2",
             "envelope": {"release": 0.5}}]})",
         4.5},
        // a loop ends with its notes; the release wraps round
        {R"({"loop": true, "sequences": [{"tempo": 120, "notes": "C4 r:3",
             "envelope": {"release": 0.5}}]})",
         2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        EXPECT_NEAR(Synth(c.recipe).Length(), c.seconds, 1.0 / kAudioSampleRate);
    }
}

TEST(Synthesizer, EnvelopeHasItsShapeAtKnownTimes) {
    // The phases follow each other: attack to 0.1 s, decay to 0.2 s, sustain at 0.5 until the gate
    // closes at 0.4 s, and release to 0.5 s. The tone's high pitch lets the short level window
    // catch a crest at each point.
    const AudioClip linear = Synth(R"({"layers": [{"freq": 2000, "length": 0.4,
        "envelope": {"attack": 0.1, "decay": 0.1, "sustain": 0.5, "release": 0.1}}]})");
    struct Point {
        double t;
        float level;
    };
    // The points fall in the middle and near the end of the phases. Halfway through the decay the
    // level is (1 + 0.5) / 2 = 0.75, and halfway through the release 0.5 / 2 = 0.25.
    for (const Point& p : {Point{0.05, 0.5f}, Point{0.1, 1.0f}, Point{0.15, 0.75f},
                           Point{0.3, 0.5f}, Point{0.45, 0.25f}, Point{0.499, 0.0f}}) {
        EXPECT_NEAR(LevelAt(linear, p.t), p.level, 0.02f) << "at " << p.t << " s";
    }
    const AudioClip exponential = Synth(R"({"layers": [{"freq": 2000, "length": 0.4,
        "envelope": {"attack": 0.1, "decay": 0.1, "sustain": 0.5, "release": 0.1, "shape": "exp"}}]})");
    // The linear shape stands at 0.75 at this moment, so a level below 0.65 tells the two shapes
    // apart.
    EXPECT_LT(LevelAt(exponential, 0.15), 0.65f) << "an exponential decay falls fast at first";
    EXPECT_NEAR(LevelAt(exponential, 0.3), 0.5f, 0.02f);
}

TEST(Synthesizer, ToneHasTheAskedFrequency) {
    struct Case {
        const char* recipe;
        double hz;
    };
    const Case cases[] = {
        {R"({"layers": [{"wave": "sine", "freq": 440, "length": 1}]})", 440.0},
        {R"({"layers": [{"wave": "triangle", "freq": "A5", "length": 1}]})", 880.0},
        {R"({"layers": [{"wave": "square", "freq": 300, "duty": 0.3, "length": 1}]})", 300.0},
        {R"({"sequences": [{"tempo": 60, "notes": "C5"}]})", 523.25},
        // a note transposes the voice's own sweep: 200 -> 200 becomes 261.63 -> 261.63
        {R"({"sequences": [{"freq": 200, "tempo": 60, "notes": "C4"}]})", 261.63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        // The first and last tenth of a second are left out to keep the ends of the sound away
        // from the count. At a tempo of 60 a one-beat note lasts 1 s, so the sequences fill the
        // same window as the layers.
        EXPECT_NEAR(MeasureHz(Synth(c.recipe), 0.1, 0.9), c.hz, 2.0);
    }
    const AudioClip sweep =
        Synth(R"({"layers": [{"freq": {"start": 200, "end": 800, "curve": "linear",
        "time": 0.5}, "length": 1}]})");
    // An average of (200 + 800) / 2 = 500 Hz is specific to the linear curve: an exponential sweep
    // between the same ends averages about 433 Hz and would fail.
    EXPECT_NEAR(MeasureHz(sweep, 0.0, 0.5), 500.0, 5.0) << "linear sweep averages its ends";
    EXPECT_NEAR(MeasureHz(sweep, 0.6, 1.0), 800.0, 5.0) << "then holds the end";
}

TEST(Synthesizer, LowPassTakesAwayHighFrequencies) {
    const float open =
        MeasureSamples(Synth(R"({"layers": [{"freq": 6000, "length": 0.5}]})").samples).rms;
    const float filtered =
        MeasureSamples(
            Synth(R"({"layers": [{"freq": 6000, "length": 0.5, "lowpass": 500}]})").samples)
            .rms;
    const float passed =
        MeasureSamples(
            Synth(R"({"layers": [{"freq": 200, "length": 0.5, "lowpass": 500}]})").samples)
            .rms;
    // 6000 Hz is 12 times the cutoff, or 3.58 octaves, so about 43 dB is lost and a factor near
    // 0.007 remains. The limit of 0.02 leaves room for a filter that is not ideal.
    EXPECT_LT(filtered, open * 0.02f);  // -12 dB per octave, over three and a half octaves
    // 200 Hz lies below the cutoff and must come through nearly whole, which rules out a filter
    // that merely turns everything down.
    EXPECT_GT(passed, open * 0.8f);
}

TEST(Synthesizer, PeakNormalisesAndLoopTailsWrapToTheStart) {
    const AudioClip normalised =
        Synth(R"({"peak": 0.5, "layers": [{"wave": "saw", "length": 0.2}]})");
    EXPECT_FLOAT_EQ(MeasureSamples(normalised.samples).peak, 0.5f);

    // one note on the last beat with a long release: the loop's first beat hears its tail
    const std::string tail = R"({"loop": LOOP, "sequences": [{"tempo": 60, "notes": "r:3 A4:1",
        "envelope": {"release": 0.5}}]})";
    const auto withLoop = [&](const char* loop) {
        std::string recipe = tail;
        // The 4 is the length of the placeholder, which is swapped for the bare words true or
        // false to keep the recipe valid JSON.
        recipe.replace(recipe.find("LOOP"), 4, loop);
        return Synth(recipe);
    };
    // At one beat a second the note fills 3 s to 4 s and its release would run on to 4.5 s. In a
    // loop of 4 s that tail lands on 0 to 0.5 s, so the level at 0.1 s is high. Without the loop
    // that moment lies in the opening rest and is exactly 0.
    EXPECT_GT(LevelAt(withLoop("true"), 0.1, 0.01), 0.3f);
    EXPECT_EQ(LevelAt(withLoop("false"), 0.1, 0.01), 0.0f);
}

// Music made piece by piece as it plays must be the very samples of the whole render, lap after
// lap: the loop's wrapped tails, the peak scale, the level and the levelling limiter included.
TEST(Synthesizer, AClipMadeInPiecesGivesTheSamplesOfTheWholeRender) {
    struct Case {
        const char* recipe;
        ClipLevel::Kind level;
    };
    const Case cases[] = {
        // so loud that the limiter levels it; the last note's release wraps to the start
        {R"({"loop": true, "loudness": -8, "ceiling": -10, "seed": 7, "sequences": [
            {"tempo": 240, "notes": "C4 E4 G4+C5 A4", "envelope": {"release": 0.4}},
            {"wave": "noise", "tempo": 480, "notes": "x r x x r x x x",
             "envelope": {"decay": 0.05, "sustain": 0}}]})",
         ClipLevel::Kind::Limit},
        {R"({"loop": true, "loudness": -30, "sequences": [{"wave": "saw", "tempo": 240,
            "notes": "C3 G3 C3 E3", "envelope": {"release": 0.3}, "lowpass": 900}]})",
         ClipLevel::Kind::Scale},
        {R"({"loop": true, "peak": 0.5, "sequences": [{"tempo": 240, "notes": "r:3 A4",
            "envelope": {"release": 0.6}, "vibrato": {"depth": 0.3, "rate": 5}}]})",
         ClipLevel::Kind::None},
        {R"({"loudness": -16, "layers": [{"wave": "square", "freq": {"start": 300, "end": 900},
            "length": 0.7, "tremolo": {"depth": 0.5, "rate": 8}}]})",
         ClipLevel::Kind::Scale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        Result<ClipRecipe> parsed = ParseClipRecipeText(c.recipe, "test.json");
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        // The parsed recipe is shared, so the whole render, the level search and the stream all
        // work from the same one.
        const auto recipe = std::make_shared<const ClipRecipe>(std::move(parsed).value());
        const std::vector<float> whole = RenderClip(*recipe, "whole").samples;
        // A stream cannot look at the whole clip while it plays, so the level is worked out
        // beforehand and handed to it.
        const ClipLevel level = FindClipLevel(*recipe);
        // This pins the way of levelling each recipe is meant to exercise. Without it a changed
        // recipe could leave the limiter untested while the samples still matched.
        EXPECT_EQ(level.kind, c.level);
        ClipStream stream(recipe, level);
        const size_t n = whole.size();
        ASSERT_EQ(stream.Frames(), n);
        // pieces of an odd size straddle the clip's end
        std::vector<float> piece(1000);
        // Two laps are read because the second must begin exactly as the first did, with no state
        // carried over from the end. This holds for the recipe that does not loop as well: the
        // stream simply starts again.
        for (size_t at = 0; at < 2 * n; at += piece.size()) {
            stream.Read(piece);
            // The last piece can reach beyond the second lap, and those frames are not compared.
            for (size_t k = 0; k < piece.size() && at + k < 2 * n; ++k)
                ASSERT_EQ(piece[k], whole[(at + k) % n]) << "at frame " << at + k;
        }
    }
}

TEST(Synthesizer, NoteNamesGiveEqualTemperedPitches) {
    // A4 is the reference. C4 lies nine semitones below it, 440 times 2 to the power -9/12 =
    // 261.626, and A0 four octaves below, 440 / 16 = 27.5.
    EXPECT_FLOAT_EQ(*NoteFrequency("A4"), 440.0f);
    EXPECT_NEAR(*NoteFrequency("C4"), 261.626f, 0.01f);
    EXPECT_FLOAT_EQ(*NoteFrequency("C#5"), *NoteFrequency("Db5"));
    EXPECT_NEAR(*NoteFrequency("A0"), 27.5f, 0.001f);
    // These cover an unknown letter, a missing octave, a lower-case letter, octaves outside the
    // accepted range, trailing text and an empty name. The whole string has to be a note, not just
    // its beginning.
    for (const char* bad : {"H4", "C", "c4", "C10", "A-1", "C#", "C4x", ""}) {
        EXPECT_FALSE(NoteFrequency(bad)) << bad;
    }
}

TEST(Synthesizer, HostileRecipesGiveShortErrors) {
    // The brackets nest 100000 levels deep, so the parser has to give up at its own limit rather
    // than follow them down.
    const std::string deep = std::string(100000, '[') + "440" + std::string(100000, ']');
    std::string wide = "[";
    // The comma goes before every number but the first, because a trailing one would be invalid
    // JSON and trigger a different error from the one tested.
    for (int i = 0; i < 20000; ++i) wide += (i ? "," : "") + std::to_string(i);
    wide += "]";
    struct Case {
        std::string recipe;
        const char* error;
    } cases[] = {
        {R"({"layers": [{"freq": )" + deep + "}]}", "test.json: nests deeper than 128 levels"},
        {R"({"layers": [{"freq": )" + wide + "}]}",
         "test.json: /layers/0/freq: expected a number, got [0,1,2,3"},
        {R"({"layers": [{"freq": 1e999}]})", "test.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        const Result<AudioClip> clip = SynthesizeClip(c.recipe, "test", "test.json");
        ASSERT_FALSE(clip.ok());
        EXPECT_THAT(clip.error(), HasSubstr(c.error));
        // The wide list alone is over 100000 characters of text, so an error that quoted the value
        // in full would fail here by a large margin.
        EXPECT_LT(clip.error().size(), 300u) << "a short excerpt, not the whole value";
    }
}

TEST(Synthesizer, BadRecipesNameTheFileThePathAndTheExpectation) {
    struct Case {
        const char* recipe;
        const char* error;
    };
    // Each recipe is wrong in one place, and its error gives the path to it with entries counted
    // from 0. Note tokens are counted from 0 as well and bar signs are not counted: in "D4 | E4:0"
    // the faulty note is token 1. In the last case a beat lasts 60 s, so 200 beats are 12000 s
    // against the 120 allowed.
    const Case cases[] = {
        {"{", "test.json: not valid JSON"},
        {"[]", "test.json: /: expected an object, got []"},
        {"{}", "test.json: /: expected at least one entry in \"layers\" or \"sequences\""},
        {R"({"layers": {}})", "test.json: /layers: expected a list"},
        {R"({"layer": []})", "test.json: /layer: unknown key"},
        {R"({"peak": 2, "layers": [{}]})",
         "test.json: /peak: expected a number from 0.01 to 1, got 2"},
        {R"({"loop": "yes", "layers": [{}]})", "test.json: /loop: expected true or false"},
        {R"({"seed": 1.5, "layers": [{}]})", "test.json: /seed: expected a whole number"},
        {R"({"layers": [{"wave": "sinus"}]})",
         "test.json: /layers/0/wave: expected one of sine, square, triangle, saw, noise, got "
         "\"sinus\""},
        {R"({"layers": [{}, {"atack": 0.1}]})", "test.json: /layers/1/atack: unknown key"},
        {R"({"layers": [{"freq": -5}]})",
         "test.json: /layers/0/freq: expected a number from 1 to 20000"},
        {R"({"layers": [{"freq": "H4"}]})", "test.json: /layers/0/freq: expected a note name"},
        {R"({"layers": [{"freq": {"end": 5}}]})", "test.json: /layers/0/freq/start: missing"},
        {R"({"layers": [{"freq": {"start": 100, "curve": "log"}}]})",
         "test.json: /layers/0/freq/curve: expected \"exp\" or \"linear\""},
        {R"({"layers": [{"wave": "noise", "freq": {"start": 0, "end": 100}}]})",
         "test.json: /layers/0/freq: an exponential sweep needs start and end above 0"},
        {R"({"layers": [{"envelope": {"sustain": 2}}]})",
         "test.json: /layers/0/envelope/sustain: expected a number from 0 to 1"},
        {R"({"layers": [{"envelope": 1}]})", "test.json: /layers/0/envelope: expected an object"},
        {R"({"layers": [{"lowpass": 5}]})",
         "test.json: /layers/0/lowpass: expected a number from 10"},
        {R"({"layers": [{"length": 500}]})",
         "test.json: /layers/0/length: expected a number from 0 to 120"},
        {R"({"sequences": [{}]})", "test.json: /sequences/0/notes: missing"},
        {R"({"sequences": [{"notes": ""}]})",
         "test.json: /sequences/0/notes: expected at least one note"},
        {R"({"sequences": [{"notes": "C4 Q9"}]})",
         "test.json: /sequences/0/notes (token 1): note \"Q9\": expected a note name"},
        {R"({"sequences": [{"notes": ["C4", "D4 | E4:0"]}]})",
         "test.json: /sequences/0/notes/1 (token 1): note \"E4:0\": expected a length in beats"},
        {R"({"sequences": [{"notes": ["C4", 5]}]})",
         "test.json: /sequences/0/notes/1: expected a string of notes"},
        {R"({"sequences": [{"notes": "C4@9"}]})", "expected a velocity 0..4 after @"},
        {R"({"sequences": [{"notes": "C4+:1"}]})", "note \"C4+:1\": expected a note name"},
        {R"({"sequences": [{"notes": "C4", "repeat": 1.5}]})",
         "test.json: /sequences/0/repeat: expected a whole number"},
        {R"({"sequences": [{"tempo": 1, "notes": "x:200"}]})",
         "test.json: /sequences/0: ends after 120 s, the longest clip allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        const Result<AudioClip> clip = SynthesizeClip(c.recipe, "test", "test.json");
        ASSERT_FALSE(clip.ok());
        // Only a part of the message is compared, so the text after it, such as the quoted value,
        // can change without touching this table.
        EXPECT_THAT(clip.error(), HasSubstr(c.error));
    }
}

// ---- sound library and shipped content ----------------------------------------------------------

class SoundFolder : public ::testing::Test {
protected:
    test::TempDir dir;  // unique per run, so parallel runs never share each other's files
    // The path is taken from the temporary directory, which therefore has to be declared first.
    std::filesystem::path folder = dir.Path();
    void Write(const std::string& file, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the folder is loaded.
        std::ofstream(folder / file) << text;
    }
};

TEST_F(SoundFolder, LoadsEveryRecipeByFileNameAndIgnoresOtherFiles) {
    Write("beep.json", R"(// a comment is fine
        {"layers": [{"freq": 1000, "length": 0.1}]})");
    Write("boop.json", R"({"layers": [{"freq": 500, "length": 0.2}]})");
    Write("README.md", "not a recipe");
    Result<SoundLibrary> library = SoundLibrary::LoadFolder(folder);
    ASSERT_TRUE(library.ok()) << library.error();
    // Names are the file names without their extension, and they come back in alphabetical order,
    // which this matcher checks as well.
    EXPECT_THAT(library.value().Names(), ElementsAre("beep", "boop"));
    ASSERT_TRUE(library.value().Find("boop"));
    EXPECT_EQ(library.value().Find("boop")->name, "boop");
    EXPECT_FALSE(library.value().Find("missing"));
}

TEST_F(SoundFolder, ReportsEveryBadRecipeOnItsOwnLine) {
    Write("good.json", R"({"layers": [{}]})");
    Write("bad1.json", R"({"layers": [{"wave": "sinus"}]})");
    Write("bad2.json", R"({"layers": )");
    Result<SoundLibrary> library = SoundLibrary::LoadFolder(folder);
    ASSERT_FALSE(library.ok());
    // Loading fails as a whole although one recipe is good, and goes on after the first bad file
    // so that both are reported together.
    const std::string& error = library.error();
    EXPECT_THAT(error,
                HasSubstr((folder / "bad1.json").string() + ": /layers/0/wave: expected one of"));
    EXPECT_THAT(error, HasSubstr((folder / "bad2.json").string() + ": not valid JSON"));
    // One newline means two lines with no newline after the last, so the good recipe adds nothing
    // to the report.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1);
}

TEST(SoundLibrary, AMissingFolderIsAnError) {
    Result<SoundLibrary> library = SoundLibrary::LoadFolder("/nonexistent/sounds");
    ASSERT_FALSE(library.ok());
    EXPECT_THAT(library.error(), HasSubstr("/nonexistent/sounds: expected a folder"));
}

using ShippedSounds = test::ShippedSoundsSuite;

TEST_F(ShippedSounds, EveryClipTheGameNamesExists) {
    ASSERT_TRUE(library);
    // The list is kept by hand: a clip that is not named here can go missing without this test
    // noticing.
    const char* names[] = {"audioClipBayGau",       "audioClipSlopeWater",
                           "audioClipRun",          "audioClipSwim",
                           "audioClipClimb",        "audioClipJump",
                           "audioClipDie",          "audioClipAfraid",
                           "audioClipClick",        "audioClipCheckPoint",
                           "audioClipCoin",         "audioClipWin",
                           "audioClipPopupWin",     "audioClipPopupLose",
                           "audioClipDropWater",    "audioClipPassWordClick",
                           "audioClipPasswordFail", "audioClipCollectCoinF",
                           "audioClipCollectCoinS", "audioClipCollectMission",
                           "audioClipClickPlay",    "audioSpin",
                           "audioClipSlideDoor",    "audioClipWoodDoor",
                           "audioClipPartImpact",   "music"};
    // EXPECT and not ASSERT, so that one run lists all the missing clips.
    for (const char* name : names) EXPECT_TRUE(library->Contains(name)) << name;
}

TEST_F(ShippedSounds, EveryClipIsAudibleBelowFullScaleAndCentred) {
    ASSERT_TRUE(library);
    for (const std::string& name : library->Names()) {
        // AllSamples gives floats for a clip however it is held, so streamed music and 16-bit
        // effects go through the same checks.
        const SampleStats stats = MeasureSamples(library->Find(name)->AllSamples());
        EXPECT_GT(stats.rms, 0.02f) << name << " is (nearly) silent";
        EXPECT_LT(stats.peak, 1.0f) << name << " clips";
        EXPECT_LT(std::fabs(stats.mean), 0.01f) << name << " carries DC";
        // The length limit is for effects. Names beginning with music are tracks or loops and may
        // be longer.
        if (!name.starts_with("music")) {
            EXPECT_LT(library->Find(name)->Length(), 10.0) << name << " is long";
        }
    }
}

TEST_F(ShippedSounds, LoopingClipsJoinWithoutAJump) {
    ASSERT_TRUE(library);
    const char* tracks[] = {"music_home", "music_map0", "music_map1",
                            "music_map2", "music_map3", "music_map4"};
    std::vector<const char*> loops = {"audioClipRun", "audioClipSwim", "audioClipClimb", "music"};
    loops.insert(loops.end(), std::begin(tracks), std::end(tracks));
    for (const char* name : loops) {
        const std::vector<float> s = library->Find(name)->AllSamples();
        ASSERT_GT(s.size(), 2u);
        // In a loop the last sample is followed by the first, so the difference between these two
        // is the step heard at the seam.
        EXPECT_LT(std::fabs(s.back() - s.front()), 0.02f) << name;
    }
    // a track long enough not to wear thin over an hour of play
    for (const char* name : tracks) {
        const ClipRef music = library->Find(name);
        // The role is checked because the tests below pick out the tracks by role and would pass
        // over one that was marked otherwise.
        EXPECT_EQ(music->playback.role, ClipRole::Music) << name;
        EXPECT_GE(music->Length(), 60.0) << name;
        EXPECT_LE(music->Length(), 120.0) << name;
    }
}

// The shipped music is made as it plays: it must sound as the track made whole did.
TEST_F(ShippedSounds, MusicMadeAsItPlaysIsTheTrackMadeWhole) {
    ASSERT_TRUE(library);
    size_t tracks = 0;
    for (const std::string& name : library->Names()) {
        const ClipRef clip = library->Find(name);
        if (clip->playback.role != ClipRole::Music) continue;
        SCOPED_TRACE(name);
        ASSERT_TRUE(clip->streamed) << "a track held whole";
        // The recipe is read again from the source tree and rendered whole, which gives a
        // reference that does not pass through the library.
        const std::filesystem::path file =
            std::filesystem::path(HOPSCAPE_SOURCE_DIR "/content/sounds") / (name + ".json");
        std::ifstream in(file);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        Result<ClipRecipe> recipe = ParseClipRecipeText(text, file.string());
        ASSERT_TRUE(recipe.ok()) << recipe.error();
        const std::vector<float> whole = RenderClip(recipe.value(), name).samples;
        const std::vector<int16_t> made = clip->streamed->All();
        ASSERT_EQ(made.size(), whole.size());
        // Differences are counted and checked once. A track of a minute has 2.88 million samples,
        // and a message for each would bury the result.
        size_t differ = 0;
        // The stream delivers 16-bit values, so the float render goes through the same conversion
        // first and the two can be compared exactly.
        for (size_t i = 0; i < made.size(); ++i) differ += made[i] != ToKept(whole[i]);
        EXPECT_EQ(differ, 0u) << "samples differ";
        ++tracks;
    }
    // Without this count the test would also pass if no clip had the music role. A track added to
    // the content has to raise it.
    EXPECT_EQ(tracks, 7u);
}

// Effects are held as 16-bit values: each within half a step of its render, and the mixer plays
// those values.
TEST_F(ShippedSounds, EffectsAreKeptAs16BitValuesOfTheirRender) {
    ASSERT_TRUE(library);
    for (const std::string& name : library->Names()) {
        const ClipRef clip = library->Find(name);
        if (clip->playback.role == ClipRole::Music) continue;
        SCOPED_TRACE(name);
        // Capacity is tested and not size, because a vector that was only cleared would still hold
        // its memory.
        EXPECT_EQ(clip->samples.capacity(), 0u) << "floats held";
        const std::filesystem::path file =
            std::filesystem::path(HOPSCAPE_SOURCE_DIR "/content/sounds") / (name + ".json");
        std::ifstream in(file);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const std::vector<float> whole = SynthesizeClip(text, name, file.string()).value().samples;
        const std::vector<float> kept = clip->AllSamples();
        ASSERT_EQ(kept.size(), whole.size());
        float most = 0.0f;
        for (size_t i = 0; i < kept.size(); ++i)
            most = std::max(most, std::fabs(kept[i] - whole[i]));
        // One step is 1/32767, so rounding to the nearest value is off by at most half of that,
        // about 0.000015. The small addition covers float rounding in the comparison.
        EXPECT_LE(most, 0.5f / 32767.0f + 1e-7f);
    }
    // The mixer is used without a device and with the limiter off, so the output can be compared
    // sample by sample with no latency.
    AudioMixer mixer(kRawBus);
    const ClipRef effect = library->Find("audioClipCheckPoint");  // played without jitter
    mixer.Play(mixer.CreateVoice({.clip = effect}));
    // One value for each frame is enough, as the mix below has a single channel.
    std::vector<float> out(effect->Frames());
    mixer.Mix(out, 1);
    ExpectSamples(out, effect->AllSamples());
}

}  // namespace
}  // namespace hs

namespace hs {
namespace {

// A device nobody listens to skips the summing but must move voices exactly as mixing does.
TEST(AudioMixerSkip, MovesVoicesAsMixingWould) {
    struct Case {
        bool loop;
        size_t frames;
    };
    // A one-shot is stopped inside the clip, exactly on its end and beyond it; a loop is left
    // inside its first lap and in its third, where 250 frames come to position 50. The exact end
    // matters most, since two ways of counting easily disagree there.
    for (Case c :
         {Case{false, 30}, Case{false, 100}, Case{false, 250}, Case{true, 30}, Case{true, 250}}) {
        // Each mixer has its own voice, because a single one would be moved twice. The clip is
        // const and can be shared by both.
        AudioMixer mixed, skipped;
        ClipRef clip = MakeClip("ramp", 100);
        VoiceId a = mixed.CreateVoice({.clip = clip, .loop = c.loop});
        VoiceId b = skipped.CreateVoice({.clip = clip, .loop = c.loop});
        mixed.Play(a);
        skipped.Play(b);
        std::vector<float> out(c.frames);
        mixed.Mix(out, 1);
        skipped.Skip(c.frames);
        // The two are compared with each other and not with fixed numbers, so this keeps them in
        // step without saying what the right position is. The mixed samples themselves are not
        // looked at.
        EXPECT_EQ(mixed.IsPlaying(a), skipped.IsPlaying(b)) << c.loop << " " << c.frames;
        EXPECT_DOUBLE_EQ(mixed.Time(a), skipped.Time(b)) << c.loop << " " << c.frames;
    }
}

}  // namespace
}  // namespace hs
