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

// Squared K-weighted samples; a loop runs once through the filters first so they start settled.
std::vector<double> WeightedPower(std::span<const float> mono, bool loop) {
    Biquad shelf = Shelf(), cut = RumbleCut();
    if (loop)
        for (float s : mono) cut.Run(shelf.Run(s));
    std::vector<double> power(mono.size());
    for (size_t i = 0; i < mono.size(); ++i) {
        const double y = cut.Run(shelf.Run(mono[i]));
        power[i] = y * y;
    }
    return power;
}

// Mean squares of every 400 ms window, stepping by 100 ms; a short or ending sound is padded with
// silence (a one-shot is heard in silence), a loop wraps.
std::vector<double> WindowMeans(const std::vector<double>& power, bool loop) {
    const size_t n = power.size();
    std::vector<double> prefix(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + power[i];
    const auto sum = [&](size_t from, size_t to) {  // [from, to) with wrap or padding
        double total = 0.0;
        while (from < to) {
            const size_t at = from % n;
            if (!loop && from >= n) break;
            const size_t end = std::min(to - from, n - at);
            total += prefix[at + end] - prefix[at];
            from += end;
        }
        return total;
    };
    std::vector<double> means;
    const size_t last = loop ? n : (n > kWindow ? n - kWindow : 0) + kStep;
    for (size_t start = 0; start < std::max(last, size_t{1}); start += kStep)
        means.push_back(sum(start, start + kWindow) / double(kWindow));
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

std::vector<float> Oversample4(std::span<const float> mono) {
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
    std::vector<float> out(mono.size() * kPhases);
    const auto n = static_cast<ptrdiff_t>(mono.size());
    for (ptrdiff_t i = 0; i < n; ++i)
        for (int p = 0; p < kPhases; ++p) {
            double y = 0.0;
            for (int k = 0; k < kTaps; ++k) {
                const ptrdiff_t at = i + k - kTaps / 2 + 1;
                if (at >= 0 && at < n) y += taps[p][k] * mono[size_t(at)];
            }
            out[size_t(i) * kPhases + p] = static_cast<float>(y);
        }
    return out;
}

double TruePeakDb(std::span<const float> mono) {
    float peak = 0.0f;
    for (float s : Oversample4(mono)) peak = std::max(peak, std::fabs(s));
    return GainToDb(peak);
}

LoudnessFigures MeasureLoudness(std::span<const float> mono, bool loop) {
    LoudnessFigures figures;
    if (mono.empty()) return figures;
    const std::vector<double> means = WindowMeans(WeightedPower(mono, loop), loop);
    for (double m : means) figures.momentaryMax = std::max(figures.momentaryMax, BlockLoudness(m));
    figures.integrated = Integrated(means);
    float peak = 0.0f;
    for (float s : mono) peak = std::max(peak, std::fabs(s));
    figures.samplePeak = GainToDb(peak);
    figures.truePeak = std::max(figures.samplePeak, TruePeakDb(mono));
    return figures;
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
