#include "engine/audio/loudness_meter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/audio/audio_clip.h"

namespace hs {
namespace {

constexpr size_t kWindow = kAudioSampleRate * 4 / 10;  // 400 ms
constexpr size_t kStep = kAudioSampleRate / 10;        // 100 ms: windows overlap by 75 %
constexpr double kAbsoluteGate = -70.0;
constexpr double kRelativeGate = -10.0;

// The K-weighting pair at 48 kHz: a +4 dB shelf above about 1.5 kHz (the head's effect) and a
// high-pass near 38 Hz (how little the ear makes of deep bass).
Biquad Shelf() {
    return {.b0 = 1.53512485958697,
            .b1 = -2.69169618940638,
            .b2 = 1.19839281085285,
            .a1 = -1.69065929318241,
            .a2 = 0.73248077421585};
}
Biquad RumbleCut() {
    return {.b0 = 1.0, .b1 = -2.0, .b2 = 1.0, .a1 = -1.99004745483398, .a2 = 0.99007225036621};
}

double BlockLoudness(double meanSquare) {
    return meanSquare > 0.0 ? -0.691 + 10.0 * std::log10(meanSquare) : kSilenceDb;
}

// Mean squares of every 400 ms window (four blocks), stepping by 100 ms; a short or ending sound
// is padded with silence (a one-shot is heard in silence), a loop wraps.
std::vector<double> WindowMeans(const std::vector<double>& blocks, bool loop) {
    constexpr size_t kPerWindow = kWindow / kStep;
    const size_t n = blocks.size();
    const size_t windows = loop ? n : (n > kPerWindow ? n - kPerWindow + 1 : 1);
    std::vector<double> means;
    for (size_t start = 0; start < windows; ++start) {
        double total = 0.0;
        for (size_t k = 0; k < kPerWindow; ++k) {
            const size_t at = start + k;
            if (at < n)
                total += blocks[at];
            else if (loop)
                total += blocks[at % n];
        }
        means.push_back(total / double(kWindow));
    }
    return means;
}

double Integrated(const std::vector<double>& means) {
    const auto gatedMean = [&](double gate) {
        double total = 0.0;
        size_t count = 0;
        for (double m : means)
            if (BlockLoudness(m) > gate) {
                total += m;
                ++count;
            }
        return count ? total / double(count) : 0.0;
    };
    const double ungated = gatedMean(kAbsoluteGate);
    if (ungated <= 0.0) return kSilenceDb;
    return BlockLoudness(gatedMean(BlockLoudness(ungated) + kRelativeGate));
}

// Interpolation taps: a Kaiser-windowed sinc, 12 taps per phase, cut at the old Nyquist.
constexpr int kPhases = 4;
constexpr int kTaps = 12;

double Kaiser(double x, double beta) {
    const auto bessel = [](double v) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 25; ++k) {
            term *= (v / (2.0 * k)) * (v / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    return bessel(beta * std::sqrt(std::max(0.0, 1.0 - x * x))) / bessel(beta);
}

}  // namespace

double GainToDb(double gain) {
    return gain > 0.0 ? 20.0 * std::log10(gain) : kSilenceDb;
}

double DbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

const std::array<std::array<double, kTaps>, kPhases>& Taps() {
    static const auto taps = [] {
        std::array<std::array<double, kTaps>, kPhases> t{};
        for (int p = 0; p < kPhases; ++p)
            for (int k = 0; k < kTaps; ++k) {
                // distance of tap k from the output point, in input samples
                const double x = (k - kTaps / 2 + 1) - double(p) / kPhases;
                const double sinc =
                    x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                t[p][k] = sinc * Kaiser(x / (kTaps / 2.0), 6.0);
            }
        return t;
    }();
    return taps;
}

LoudnessMeter::LoudnessMeter(bool truePeak)
    : shelf_(Shelf()), cut_(RumbleCut()), measurePeaks_(truePeak) {}

void LoudnessMeter::Weigh(float sample, bool count) {
    const double y = cut_.Run(shelf_.Run(sample));
    if (!count) return;
    block_ += y * y;
    if (++inBlock_ == kStep) {
        blocks_.push_back(block_);
        block_ = 0.0;
        inBlock_ = 0;
    }
}

// The peaks between the sample 6 back and the one after it, from the 12 newest samples.
void LoudnessMeter::PeakBetween() {
    const auto& taps = Taps();
    for (int p = 1; p < kPhases; ++p) {  // phase 0 is the sample itself
        double y = 0.0;
        for (int k = 0; k < kTaps; ++k) y += taps[p][k] * recent_[(recentAt_ + k) % kTaps];
        truePeak_ = std::max(truePeak_, std::fabs(y));
    }
}

void LoudnessMeter::Settle(std::span<const float> mono) {
    for (float s : mono) Weigh(s, false);
}

void LoudnessMeter::Add(std::span<const float> mono) {
    for (float s : mono) {
        Weigh(s, true);
        samplePeak_ = std::max(samplePeak_, std::fabs(s));
        if (!measurePeaks_) continue;
        recent_[recentAt_] = s;
        recentAt_ = (recentAt_ + 1) % kTaps;
        PeakBetween();
    }
}

LoudnessFigures LoudnessMeter::Figures(bool loop) const {
    LoudnessFigures figures;
    std::vector<double> blocks = blocks_;
    if (inBlock_ > 0) blocks.push_back(block_);
    if (blocks.empty()) return figures;
    const std::vector<double> means = WindowMeans(blocks, loop);
    for (double m : means) figures.momentaryMax = std::max(figures.momentaryMax, BlockLoudness(m));
    figures.integrated = Integrated(means);
    // the last few samples still have peaks after them: run silence in behind them
    LoudnessMeter tail = *this;
    for (int i = 0; i < kTaps / 2; ++i) {
        tail.recent_[tail.recentAt_] = 0.0f;
        tail.recentAt_ = (tail.recentAt_ + 1) % kTaps;
        tail.PeakBetween();
    }
    figures.samplePeak = GainToDb(samplePeak_);
    figures.truePeak = GainToDb(std::max(double(samplePeak_), tail.truePeak_));
    return figures;
}

double TruePeakDb(std::span<const float> mono) {
    LoudnessMeter meter;
    meter.Add(mono);
    return meter.Figures(false).truePeak;
}

LoudnessFigures MeasureLoudness(std::span<const float> mono, bool loop) {
    LoudnessMeter meter;
    if (loop) meter.Settle(mono);
    meter.Add(mono);
    return meter.Figures(loop);
}

Biquad Biquad::HighPass(double hz) {
    const double w = 2.0 * std::numbers::pi * hz / kAudioSampleRate;
    const double alpha = std::sin(w) / std::numbers::sqrt2;  // 1 / (2 Q) with Q = 0.707
    const double c = std::cos(w), a0 = 1.0 + alpha;
    return {.b0 = (1.0 + c) / 2.0 / a0,
            .b1 = -(1.0 + c) / a0,
            .b2 = (1.0 + c) / 2.0 / a0,
            .a1 = -2.0 * c / a0,
            .a2 = (1.0 - alpha) / a0};
}

Biquad Biquad::LowPass(double hz) {
    const double w = 2.0 * std::numbers::pi * hz / kAudioSampleRate;
    const double alpha = std::sin(w) / std::numbers::sqrt2;  // 1 / (2 Q) with Q = 0.707
    const double c = std::cos(w), a0 = 1.0 + alpha;
    return {.b0 = (1.0 - c) / 2.0 / a0,
            .b1 = (1.0 - c) / a0,
            .b2 = (1.0 - c) / 2.0 / a0,
            .a1 = -2.0 * c / a0,
            .a2 = (1.0 - alpha) / a0};
}

}  // namespace hs
