#pragma once
// A sound as the mixer plays it: mono float samples at one fixed rate, shared read-only.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/track_stream.h"
#include "engine/core/asset.h"

namespace hs {

/// Every clip and the mixer run at this rate; the device converts if the hardware differs.
inline constexpr int kAudioSampleRate = 48000;

/// What a clip is for in the mix: music is ducked while a jingle sounds.
enum class ClipRole { Effect, Jingle, Music };

/// How the mixer plays a clip (set by its recipe).
struct ClipPlayback {
    /// What the clip is in the mix.
    ClipRole role = ClipRole::Effect;
    /// Most copies of this clip sounding at once, over all sources; the oldest fades out.
    int maxVoices = 4;
    /// Each play is detuned by up to this many semitones either way, so repeats do not sum
    /// exactly.
    float pitchJitter = 0.0f;
    /// Each play starts up to this many seconds late, for the same reason.
    float startJitter = 0.0f;
};

/// Samples made on first use on a worker thread (long music), released again once nothing
/// plays them, so only the track that plays takes memory. They are kept as 16-bit values (half
/// the memory of floats; the noise floor lies 96 dB under full scale).
class DeferredSamples {
public:
    using Samples = std::shared_ptr<const std::vector<int16_t>>;
    /// The level of one step of a kept value.
    static constexpr float kUnit = 1.0f / 32767.0f;
    /// `render` makes the samples; `frames` is how many it will make. Clips that share
    /// `oneAtATime` are made one after another: a track being made holds its float samples and
    /// their 16-bit copy (three times what the track keeps), and a scene that switches its music
    /// as it opens would otherwise make two at once.
    DeferredSamples(std::function<std::vector<float>()> render, size_t frames,
                    std::shared_ptr<std::mutex> oneAtATime = nullptr);
    ~DeferredSamples();
    DeferredSamples(const DeferredSamples&) = delete;
    DeferredSamples& operator=(const DeferredSamples&) = delete;

    /// The samples if they are ready; otherwise starts rendering them and returns none.
    Samples TryGet();
    /// The samples, rendering them on this thread if needed (tools and tests).
    Samples Get();
    /// Length in frames.
    size_t Frames() const { return frames_; }

private:
    void Join();
    Samples Make() const;
    std::function<std::vector<float>()> render_;
    size_t frames_;
    std::shared_ptr<std::mutex> oneAtATime_;
    std::mutex mutex_;
    std::weak_ptr<const std::vector<int16_t>> cached_;
    Samples fresh_;  // held from the render until the first caller takes it
    std::thread worker_;
    bool rendering_ = false;
};

/// A named mono sound, samples in -1..1 at kAudioSampleRate.
/// Its asset name is the name content refers to it by (the recipe's file name without extension).
struct AudioClip : Asset {
    AudioClip() = default;
    AudioClip(std::string clipName, std::vector<float> clipSamples = {})
        : samples(std::move(clipSamples)) {
        name = std::move(clipName);
    }
    /// Mono samples at kAudioSampleRate; empty for a deferred, streamed or kept clip.
    std::vector<float> samples;
    /// The samples as 16-bit values instead, used when not empty (the library's effects: half
    /// the memory of floats, the noise floor 96 dB under full scale).
    std::vector<int16_t> kept;
    /// How the mixer plays it.
    ClipPlayback playback;
    /// Set for a clip whose samples are made when it first plays.
    std::shared_ptr<DeferredSamples> deferred;
    /// Set for a clip whose samples are made as it plays (long music).
    std::shared_ptr<StreamedSamples> streamed;

    /// Length in frames.
    size_t Frames() const {
        if (streamed) return streamed->Frames();
        if (deferred) return deferred->Frames();
        return kept.empty() ? samples.size() : kept.size();
    }
    /// Length in seconds.
    double Length() const { return static_cast<double>(Frames()) / kAudioSampleRate; }
    /// The samples as floats, deferred or streamed ones made first (for tools and checks; the
    /// mixer never waits).
    std::vector<float> AllSamples() const;
};

/// Clips are immutable once built, so voices and the library share them.
using ClipRef = std::shared_ptr<const AudioClip>;

/// Level figures of a block of samples, for checks and tools.
struct SampleStats {
    /// Largest absolute sample.
    float peak = 0.0f;
    /// Root mean square.
    float rms = 0.0f;
    /// Mean value (the DC offset).
    float mean = 0.0f;
};

/// Measures peak, RMS and DC offset of samples.
SampleStats MeasureSamples(const std::vector<float>& samples);

}  // namespace hs
