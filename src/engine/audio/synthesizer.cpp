#include "engine/audio/synthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/loudness_meter.h"
#include "engine/audio/master_bus.h"

namespace hs {
namespace {

constexpr double kRate = kAudioSampleRate;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// One sound to render: a layer, or one tone of one note of a sequence.
struct Placement {
    const VoiceRecipe* voice = nullptr;
    Sweep freq;
    double start = 0.0;
    double gate = 0.0;
    float gain = 1.0f;
    uint32_t seed = 1;

    double End() const { return start + Gate() + voice->envelope.release; }
    // the attack always completes, so a zero-length gate still makes a pluck
    double Gate() const { return std::max(gate, double(voice->envelope.attack)); }
};

// ---- building blocks ----------------------------------------------------------------------------

uint32_t MixSeed(uint32_t a, uint32_t b) {
    // splitmix-style scramble, so neighbouring notes get unrelated noise
    uint64_t z = (uint64_t(a) << 32 | b) + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    const auto mixed = static_cast<uint32_t>(z ^ (z >> 31));
    return mixed == 0 ? 1 : mixed;
}

struct Noise {
    uint32_t state;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) * (2.0f / 4294967295.0f) - 1.0f;
    }
};

double SweepAt(const Sweep& sweep, double t, double gate) {
    const double time = sweep.time ? *sweep.time : gate;
    if (time <= 0.0 || sweep.start == sweep.end) return sweep.start;
    const double u = std::min(t / time, 1.0);
    if (sweep.curve == SweepCurve::Linear) return sweep.start + (sweep.end - sweep.start) * u;
    return sweep.start * std::pow(double(sweep.end) / sweep.start, u);
}

// Falls from 1 to 0 as u goes 0..1, linearly or along a normalised exponential.
double Fall(double u, bool exponential) {
    if (!exponential) return 1.0 - u;
    constexpr double kSteep = 5.0;
    const double floor = std::exp(-kSteep);
    return (std::exp(-kSteep * u) - floor) / (1.0 - floor);
}

double GateLevel(const Envelope& e, double t) {
    if (t < e.attack) return t / e.attack;
    t -= e.attack;
    if (t < e.decay) return e.sustain + (1.0 - e.sustain) * Fall(t / e.decay, e.exponential);
    return e.sustain;
}

double EnvelopeAt(const Envelope& e, double t, double gate) {
    if (t < gate) return GateLevel(e, t);
    if (e.release <= 0.0) return 0.0;
    const double u = (t - gate) / e.release;
    return u >= 1.0 ? 0.0 : GateLevel(e, gate) * Fall(u, e.exponential);
}

// Smooths the steps of square and saw waves so that high notes do not alias harshly.
double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Topology-preserving state-variable filter: stable even while its cutoff sweeps.
struct Filter {
    double ic1 = 0.0, ic2 = 0.0;
    double cutoff = -1.0, g = 0.0;

    double Run(double in, double hz, bool high) {
        constexpr double kDamping = std::numbers::sqrt2;  // Q = 0.707, no resonant peak
        hz = std::clamp(hz, 10.0, 0.45 * kRate);
        if (hz != cutoff) {
            cutoff = hz;
            g = std::tan(std::numbers::pi * hz / kRate);
        }
        const double a1 = 1.0 / (1.0 + g * (g + kDamping));
        const double v3 = in - ic2;
        const double v1 = a1 * ic1 + g * a1 * v3;
        const double v2 = ic2 + g * v1;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        return high ? in - kDamping * v1 - v2 : v2;
    }
};

struct Oscillator {
    Waveform wave;
    double duty;
    double phase = 0.0;
    Noise noise;
    double held = 0.0;

    double Next(double hz) {
        const double dt = std::clamp(hz / kRate, 0.0, 0.5);
        double out = 0.0;
        switch (wave) {
            case Waveform::Sine:
                out = std::sin(kTwoPi * phase);
                break;
            case Waveform::Triangle:
                out = 1.0 - 4.0 * std::fabs(std::fmod(phase + 0.25, 1.0) - 0.5);
                break;
            case Waveform::Saw:
                out = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
                break;
            case Waveform::Square:
                out = (phase < duty ? 1.0 : -1.0) + PolyBlep(phase, dt) -
                      PolyBlep(std::fmod(phase + 1.0 - duty, 1.0), dt);
                out -= 2.0 * duty - 1.0;  // a pulse that is not half high would carry DC
                break;
            case Waveform::Noise:
                // a rate of 0 means a fresh value every sample; otherwise hold it for a period
                if (dt <= 0.0 || phase + dt >= 1.0 || held == 0.0) held = noise.Next();
                out = held;
                break;
        }
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return out;
    }
};

// ---- rendering ----------------------------------------------------------------------------------

void Render(const Placement& p, std::vector<float>& out, bool wrap) {
    const VoiceRecipe& v = *p.voice;
    Oscillator osc{.wave = v.wave, .duty = v.duty, .noise = {p.seed}};
    Filter low, high;
    const auto first = static_cast<int64_t>(std::llround(p.start * kRate));
    const double gate = p.Gate();
    const Envelope& e = v.envelope;
    // a percussive envelope (sustain 0) is silent once its decay is over, so stop rendering there
    const double audible =
        e.sustain == 0.0f && gate >= e.attack + e.decay ? e.attack + e.decay : gate + e.release;
    const auto frames = static_cast<int64_t>(std::ceil(audible * kRate));
    const auto size = static_cast<int64_t>(out.size());
    for (int64_t i = 0; i < frames; ++i) {
        int64_t index = first + i;
        if (index >= size) {
            if (!wrap) break;
            index %= size;
        }
        const double t = static_cast<double>(i) / kRate;
        double hz = SweepAt(p.freq, t, gate);
        if (v.vibrato.depth > 0.0f) {
            hz *= std::exp2(v.vibrato.depth * std::sin(kTwoPi * v.vibrato.rate * t) / 12.0);
        }
        double sample = osc.Next(hz);
        if (v.lowpass) sample = low.Run(sample, SweepAt(*v.lowpass, t, gate), false);
        if (v.highpass) sample = high.Run(sample, SweepAt(*v.highpass, t, gate), true);
        double gain = EnvelopeAt(v.envelope, t, gate) * p.gain * v.volume;
        if (v.tremolo.depth > 0.0f) {
            gain *= 1.0 - v.tremolo.depth * 0.5 * (1.0 - std::cos(kTwoPi * v.tremolo.rate * t));
        }
        out[static_cast<size_t>(index)] += static_cast<float>(sample * gain);
    }
}

Sweep PitchedSweep(const Sweep& sweep, float hz) {
    // a note transposes the voice's sweep; a voice without a pitch of its own just takes the note
    if (sweep.start <= 0.0f) return Sweep{.start = hz, .end = hz};
    Sweep pitched = sweep;
    const float scale = hz / sweep.start;
    pitched.start *= scale;
    pitched.end *= scale;
    return pitched;
}

void PlaceSequence(const SequenceRecipe& seq, uint32_t seed, std::vector<Placement>& out) {
    const double beat = 60.0 / seq.tempo;
    uint32_t count = 0;
    for (int pass = 0; pass < seq.repeat; ++pass) {
        for (const NoteRecipe& note : seq.notes) {
            if (note.rest) continue;
            Placement p{.voice = &seq.voice,
                        .freq = seq.voice.freq,
                        .start = seq.start + (pass * seq.totalBeats + note.beat) * beat,
                        .gate = note.beats * beat * seq.gate,
                        .gain = note.velocity};
            if (note.pitches.empty()) {
                p.seed = MixSeed(seed, count++);
                out.push_back(p);
            }
            for (float hz : note.pitches) {
                p.freq = PitchedSweep(seq.voice.freq, hz);
                p.seed = MixSeed(seed, count++);
                out.push_back(p);
            }
        }
    }
}

std::vector<Placement> PlaceAll(const ClipRecipe& recipe) {
    std::vector<Placement> placements;
    uint32_t index = 0;
    for (const LayerRecipe& layer : recipe.layers) {
        placements.push_back({.voice = &layer.voice,
                              .freq = layer.voice.freq,
                              .start = layer.start,
                              .gate = layer.length,
                              .seed = MixSeed(recipe.seed, index++)});
    }
    for (const SequenceRecipe& seq : recipe.sequences) {
        PlaceSequence(seq, MixSeed(recipe.seed, index++), placements);
    }
    return placements;
}

double ClipSeconds(const ClipRecipe& recipe, const std::vector<Placement>& placements) {
    if (recipe.length) return *recipe.length;
    double end = 0.0;
    // a loop ends where its notes end; the tails wrap round to the start
    for (const Placement& p : placements)
        end = std::max(end, recipe.loop ? p.start + p.Gate() : p.End());
    for (const SequenceRecipe& seq : recipe.sequences) {
        end = std::max(end, seq.start + seq.totalBeats * seq.repeat * 60.0 / seq.tempo);
    }
    return std::min(end, double(kMaxClipSeconds));
}

// A one-shot is as loud as its loudest moment; a loop as its average over time.
double LevelOf(const LoudnessFigures& figures, bool loop) {
    return loop ? figures.integrated : figures.momentaryMax;
}

// Runs the samples times `gain` through a short look-ahead limiter that turns down the peaks
// above the ceiling (so that a clip can be as loud as its target without its first transient
// clipping), handing each piece of output to `sink` in order. A loop is limited as it repeats:
// the limiter has heard the loop's end before its start, and its delay is fed from the start
// again at the end. Works in pieces, so a minute of music needs no second copy.
// `head` holds the clip's first samples as they were, for a loop's end (the samples themselves
// may be overwritten by then).
template <class Sink>
void LimitedStream(std::span<const float> source, std::span<const float> head, float gain,
                   float ceilingDb, bool loop, Sink&& sink) {
    MasterBus limiter({.ceilingDb = ceilingDb, .lookaheadMs = 1.5f, .releaseMs = 25.0f});
    const size_t n = source.size(), latency = limiter.Latency();
    constexpr size_t kPiece = 4096;
    std::vector<float> piece;
    const auto at = [&](size_t i) {
        if (i < n) return source[i];
        return loop && i - n < head.size() ? head[i - n] : 0.0f;
    };
    const auto feed = [&](size_t from, size_t count, bool keep) {
        piece.resize(count);
        for (size_t i = 0; i < count; ++i) piece[i] = at(from + i) * gain;
        limiter.Process(piece);
        if (keep) sink(std::span<const float>(piece));
    };
    if (loop) {  // settle on the last half second
        const size_t settle = std::min(n, size_t{kAudioSampleRate / 2});
        for (size_t from = n - settle; from < n; from += kPiece)
            feed(from, std::min(kPiece, n - from), false);
    }
    // the first `latency` outputs belong before the start: drop them
    feed(0, std::min(latency, n + latency), false);
    for (size_t from = latency; from < n + latency; from += kPiece)
        feed(from, std::min(kPiece, n + latency - from), true);
}

// Enough of a clip's start to feed a loop's limiter delay at its end.
std::vector<float> Head(const std::vector<float>& samples) {
    return {samples.begin(), samples.begin() + static_cast<ptrdiff_t>(std::min<size_t>(
                                                   samples.size(), kAudioSampleRate / 100))};
}

// Scales the clip to its loudness target with its true peak under the ceiling. Limiting the
// peaks takes some loudness away, so the gain is found by a few secant steps on "loudness after
// limiting", each measured from the unlimited samples as they stream past.
void Level(const ClipRecipe& recipe, std::vector<float>& samples) {
    const bool loop = recipe.loop;
    const LoudnessFigures raw = MeasureLoudness(samples, loop);
    if (LevelOf(raw, loop) <= kSilenceDb) return;
    const double ceiling = recipe.ceiling;
    const std::vector<float> head = Head(samples);
    const auto measure = [&](double gainDb, bool peaks) {
        const auto gain = static_cast<float>(DbToGain(gainDb));
        if (raw.truePeak + gainDb <= ceiling) {  // nothing to limit: loudness scales with gain
            LoudnessFigures f = raw;
            f.momentaryMax += gainDb;
            f.integrated += gainDb;
            f.truePeak += gainDb;
            return f;
        }
        LoudnessMeter meter(peaks);
        if (loop)
            meter.Settle(std::span<const float>(samples).last(
                std::min(samples.size(), size_t{kAudioSampleRate / 2})));
        LimitedStream(samples, head, gain, float(ceiling), loop,
                      [&](std::span<const float> piece) { meter.Add(piece); });
        return meter.Figures(loop);
    };
    double gain = *recipe.loudness - LevelOf(raw, loop);
    LoudnessFigures result = measure(gain, false);
    double error = LevelOf(result, loop) - *recipe.loudness;
    double previous = gain, previousError = error;
    double best = gain, bestError = error;
    gain -= error;  // limiting lost `error` of loudness: ask for that much more
    for (int step = 0; step < 8 && std::fabs(bestError) > 0.05; ++step) {
        result = measure(gain, false);
        error = LevelOf(result, loop) - *recipe.loudness;
        if (std::fabs(error) < std::fabs(bestError)) {
            best = gain;
            bestError = error;
        }
        // loudness grows slower than the gain once the limiter works; never step backwards
        const double slope = std::max(0.05, (error - previousError) / (gain - previous));
        previous = gain;
        previousError = error;
        gain = std::min(gain - error / slope, previous + 24.0);
    }
    result = measure(best, true);
    // peaks between samples can still poke over by a fraction of a decibel
    const double trim = std::min(0.0, ceiling - result.truePeak);
    const auto finalGain = static_cast<float>(DbToGain(best + trim));
    if (raw.truePeak + best <= ceiling) {
        for (float& s : samples) s *= finalGain;
        return;
    }
    // limit in place: the output trails the input, so no sample is written before it was read
    size_t written = 0;
    const auto trimGain = static_cast<float>(DbToGain(trim));
    LimitedStream(samples, head, static_cast<float>(DbToGain(best)), float(ceiling), loop,
                  [&](std::span<const float> piece) {
                      for (float v : piece) samples[written++] = v * trimGain;
                  });
}

}  // namespace

size_t ClipFrames(const ClipRecipe& recipe) {
    const double seconds = ClipSeconds(recipe, PlaceAll(recipe));
    return std::max<size_t>(1, static_cast<size_t>(std::llround(seconds * kRate)));
}

AudioClip RenderClip(const ClipRecipe& recipe, std::string name) {
    const std::vector<Placement> placements = PlaceAll(recipe);
    AudioClip clip(std::move(name));
    clip.playback = recipe.playback;
    clip.samples.assign(ClipFrames(recipe), 0.0f);
    for (const Placement& p : placements) Render(p, clip.samples, recipe.loop);

    float peak = 0.0f;
    for (float& s : clip.samples) {
        s *= recipe.volume;
        peak = std::max(peak, std::fabs(s));
    }
    if (recipe.peak && peak > 0.0f) {
        const float scale = *recipe.peak / peak;
        for (float& s : clip.samples) s *= scale;
    }
    if (recipe.loudness) Level(recipe, clip.samples);
    return clip;
}

Result<AudioClip> SynthesizeClip(std::string_view text, std::string name, std::string_view file) {
    Result<ClipRecipe> recipe = ParseClipRecipeText(text, file);
    if (!recipe) return Fail(recipe.error());
    return RenderClip(recipe.value(), std::move(name));
}

}  // namespace hs
