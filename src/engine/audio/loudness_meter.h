#pragma once
// Loudness of mono signals as broadcast meters read it: K-weighting, 400 ms momentary windows,
// gated integrated loudness and true peak by 4x oversampling. The synthesizer levels clips with
// it and the tests check the shipped sounds and the mix against their targets.

#include <array>
#include <span>
#include <vector>

namespace hs {

/// Level figures of a mono signal at kAudioSampleRate. Silence reads kSilenceDb.
struct LoudnessFigures {
    /// Loudest 400 ms window (windows step by 100 ms), in LUFS.
    double momentaryMax = -200.0;
    /// Gated loudness of the whole signal (-70 LUFS absolute, -10 LU relative gate), in LUFS.
    double integrated = -200.0;
    /// Largest sample between the samples (4x oversampled), in dBTP.
    double truePeak = -200.0;
    /// Largest sample, in dBFS.
    double samplePeak = -200.0;
};

/// The level reported for silence.
inline constexpr double kSilenceDb = -200.0;

/// Measures a signal. A looping signal is measured as it sounds when repeated: its windows wrap
/// from the end to the start, and the filters are settled on one pass before measuring.
LoudnessFigures MeasureLoudness(std::span<const float> mono, bool loop = false);
/// Largest absolute value of the signal 4x oversampled (a windowed-sinc interpolator), in dBTP.
double TruePeakDb(std::span<const float> mono);
/// Linear gain to decibels; 0 reads kSilenceDb.
double GainToDb(double gain);
/// Decibels to linear gain.
double DbToGain(double db);

/// A second-order filter section (direct form I), for K-weighting and test probes.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    /// Filters one sample.
    double Run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    /// A Butterworth (Q 0.707) high-pass at `hz`.
    static Biquad HighPass(double hz);
    /// A Butterworth (Q 0.707) low-pass at `hz`.
    static Biquad LowPass(double hz);
};

/// A meter fed in pieces, so a long signal is measured without holding it all (the synthesizer
/// measures candidate levels of a minute of music this way).
class LoudnessMeter {
public:
    /// Without `truePeak` the meter skips the oversampling and reports the sample peak as the
    /// true peak (a quicker reading where only the loudness matters).
    explicit LoudnessMeter(bool truePeak = true);
    /// Runs samples through the weighting filters without measuring them: a loop's end, fed
    /// first, lets the filters start as they are when the loop comes round.
    void Settle(std::span<const float> mono);
    /// Measures the next samples.
    void Add(std::span<const float> mono);
    /// The figures of everything added; `loop` lets the windows wrap from the end to the start.
    LoudnessFigures Figures(bool loop) const;

private:
    void Weigh(float sample, bool count);
    void PeakBetween();
    std::vector<double> blocks_;  // K-weighted energy of each 100 ms
    double block_ = 0.0;
    size_t inBlock_ = 0;
    Biquad shelf_, cut_;              // the weighting
    std::array<float, 12> recent_{};  // the newest samples, for the peaks between them
    size_t recentAt_ = 0;
    float samplePeak_ = 0.0f;
    double truePeak_ = 0.0;
    bool measurePeaks_ = true;
};

}  // namespace hs
