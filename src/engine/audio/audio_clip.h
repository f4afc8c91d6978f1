#pragma once
// A sound as the mixer plays it: mono float samples at one fixed rate, shared read-only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/asset.h"

namespace hs {

/// Every clip and the mixer run at this rate; the device converts if the hardware differs.
inline constexpr int kAudioSampleRate = 48000;

/// A named mono sound, samples in -1..1 at kAudioSampleRate.
/// Its asset name is the name content refers to it by (the recipe's file name without extension).
struct AudioClip : Asset {
    AudioClip() = default;
    AudioClip(std::string clipName, std::vector<float> clipSamples = {})
        : samples(std::move(clipSamples)) {
        name = std::move(clipName);
    }
    /// Mono samples at kAudioSampleRate.
    std::vector<float> samples;

    /// Length in seconds.
    double Length() const { return static_cast<double>(samples.size()) / kAudioSampleRate; }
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
