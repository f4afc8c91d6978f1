#include "engine/audio/synthesizer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <span>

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

// One placement on its way through its frames: the oscillator and filters as they stand.
struct PlacementRun {
    const Placement* p;
    Oscillator osc;
    Filter low, high;
    int64_t first = 0;   // the clip frame of its first sample
    int64_t frames = 0;  // how many it sounds
    double gate = 0.0;
    int64_t i = 0;  // the next of its frames

    explicit PlacementRun(const Placement& placement)
        : p(&placement),
          osc{.wave = placement.voice->wave,
              .duty = placement.voice->duty,
              .noise = {placement.seed}},
          first(static_cast<int64_t>(std::llround(placement.start * kRate))),
          gate(placement.Gate()) {
        const Envelope& e = placement.voice->envelope;
        // a percussive envelope (sustain 0) is silent once its decay is over: it ends there
        const double audible =
            e.sustain == 0.0f && gate >= e.attack + e.decay ? e.attack + e.decay : gate + e.release;
        frames = static_cast<int64_t>(std::ceil(audible * kRate));
    }

    // The value of frame i; moves on to the next.
    float Next() {
        const VoiceRecipe& v = *p->voice;
        const double t = static_cast<double>(i++) / kRate;
        double hz = SweepAt(p->freq, t, gate);
        if (v.vibrato.depth > 0.0f) {
            hz *= std::exp2(v.vibrato.depth * std::sin(kTwoPi * v.vibrato.rate * t) / 12.0);
        }
        double sample = osc.Next(hz);
        if (v.lowpass) sample = low.Run(sample, SweepAt(*v.lowpass, t, gate), false);
        if (v.highpass) sample = high.Run(sample, SweepAt(*v.highpass, t, gate), true);
        double gain = EnvelopeAt(v.envelope, t, gate) * p->gain * v.volume;
        if (v.tremolo.depth > 0.0f) {
            gain *= 1.0 - v.tremolo.depth * 0.5 * (1.0 - std::cos(kTwoPi * v.tremolo.rate * t));
        }
        return static_cast<float>(sample * gain);
    }
};

void Render(const Placement& p, std::vector<float>& out, bool wrap) {
    PlacementRun run(p);
    const auto size = static_cast<int64_t>(out.size());
    while (run.i < run.frames) {
        int64_t index = run.first + run.i;
        if (index >= size) {
            if (!wrap) break;
            index %= size;
        }
        out[static_cast<size_t>(index)] += run.Next();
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

// A clip's samples before levelling, read in pieces from wherever they are kept or made.
struct Signal {
    size_t size = 0;
    // Writes the out.size() samples from `from` on (from + out.size() <= size).
    std::function<void(size_t from, std::span<float> out)> read;
};

Signal SignalOf(const std::vector<float>& samples) {
    return {samples.size(), [&samples](size_t from, std::span<float> out) {
                std::copy_n(samples.begin() + static_cast<ptrdiff_t>(from), out.size(),
                            out.begin());
            }};
}

// Reads [from, to) of the signal in pieces, handing each to `use`.
template <class Use>
void ReadPieces(const Signal& signal, size_t from, size_t to, Use&& use) {
    constexpr size_t kPiece = 4096;
    std::vector<float> piece;
    for (; from < to; from += kPiece) {
        piece.resize(std::min(kPiece, to - from));
        signal.read(from, piece);
        use(std::span<const float>(piece));
    }
}

// The limiter that levels a clip, fed from the clip's samples in order: it runs `gain` times the
// samples through a short look-ahead limiter that turns down the peaks above the ceiling (so
// that a clip can be as loud as its target without its first transient clipping). A loop is
// limited as it repeats: the limiter has heard the loop's end before its start, and its delay is
// fed from the start again at the end. Works in pieces, so a minute of music needs no second
// copy. `head` holds the clip's first samples, for a loop's end.
class ClipLimiter {
public:
    ClipLimiter(const Signal& source, std::span<const float> head, float gain, float ceilingDb,
                bool loop)
        : source_(source),
          head_(head),
          gain_(gain),
          loop_(loop),
          limiter_({.ceilingDb = ceilingDb, .lookaheadMs = 1.5f, .releaseMs = 25.0f}) {
        const size_t n = source.size, latency = limiter_.Latency();
        if (loop) {  // settle on the last half second
            const size_t settle = std::min(n, size_t{kAudioSampleRate / 2});
            for (size_t from = n - settle; from < n; from += kPiece)
                Feed(from, std::min(kPiece, n - from));
        }
        // the first `latency` outputs belong before the start: drop them
        Feed(0, std::min(latency, n + latency));
        fed_ = latency;
    }
    // The next out.size() limited samples (no more than the clip has left).
    void Next(std::span<float> out) {
        for (size_t done = 0; done < out.size();) {
            const size_t count = std::min(kPiece, out.size() - done);
            Feed(fed_, count);
            std::copy(piece_.begin(), piece_.end(), out.begin() + static_cast<ptrdiff_t>(done));
            fed_ += count;
            done += count;
        }
    }
    static constexpr size_t kPiece = 4096;

private:
    void Feed(size_t from, size_t count) {
        const size_t n = source_.size;
        piece_.resize(count);
        const size_t inside = from < n ? std::min(count, n - from) : 0;
        if (inside > 0) source_.read(from, std::span<float>(piece_).first(inside));
        for (size_t i = 0; i < inside; ++i) piece_[i] *= gain_;
        for (size_t i = inside; i < count; ++i) {
            const size_t k = from + i - n;
            piece_[i] = (loop_ && k < head_.size() ? head_[k] : 0.0f) * gain_;
        }
        limiter_.Process(piece_);
    }
    const Signal& source_;
    std::span<const float> head_;
    float gain_;
    bool loop_;
    MasterBus limiter_;
    std::vector<float> piece_;
    size_t fed_ = 0;
};

// Hands the whole limited clip to `sink` piece by piece.
template <class Sink>
void LimitedStream(const Signal& source, std::span<const float> head, float gain, float ceilingDb,
                   bool loop, Sink&& sink) {
    ClipLimiter limiter(source, head, gain, ceilingDb, loop);
    std::vector<float> piece;
    for (size_t from = 0; from < source.size; from += ClipLimiter::kPiece) {
        piece.resize(std::min(ClipLimiter::kPiece, source.size - from));
        limiter.Next(piece);
        sink(std::span<const float>(piece));
    }
}

// Enough of a clip's start to feed a loop's limiter delay at its end.
std::vector<float> Head(const Signal& signal) {
    std::vector<float> head(std::min<size_t>(signal.size, kAudioSampleRate / 100));
    if (!head.empty()) signal.read(0, head);
    return head;
}

// MeasureLoudness of a signal read in pieces.
LoudnessFigures MeasureSignal(const Signal& signal, bool loop) {
    LoudnessMeter meter;
    if (loop)
        ReadPieces(signal, 0, signal.size, [&](std::span<const float> p) { meter.Settle(p); });
    ReadPieces(signal, 0, signal.size, [&](std::span<const float> p) { meter.Add(p); });
    return meter.Figures(loop);
}

// Finds the gain that brings the clip to its loudness target with its true peak under the
// ceiling. Limiting the peaks takes some loudness away, so the gain is found by a few secant
// steps on "loudness after limiting", each measured from the unlimited samples as they stream
// past.
ClipLevel FindLevel(const ClipRecipe& recipe, const Signal& samples) {
    const bool loop = recipe.loop;
    const LoudnessFigures raw = MeasureSignal(samples, loop);
    if (LevelOf(raw, loop) <= kSilenceDb) return {};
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
        if (loop) {
            const size_t settle = std::min(samples.size, size_t{kAudioSampleRate / 2});
            ReadPieces(samples, samples.size - settle, samples.size,
                       [&](std::span<const float> p) { meter.Settle(p); });
        }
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
    if (raw.truePeak + best <= ceiling)
        return {.kind = ClipLevel::Kind::Scale, .gain = static_cast<float>(DbToGain(best + trim))};
    return {.kind = ClipLevel::Kind::Limit,
            .gain = static_cast<float>(DbToGain(best)),
            .trim = static_cast<float>(DbToGain(trim))};
}

// Levels the samples in place.
void ApplyLevel(const ClipRecipe& recipe, const ClipLevel& level, std::vector<float>& samples) {
    if (level.kind == ClipLevel::Kind::Scale) {
        for (float& s : samples) s *= level.gain;
        return;
    }
    if (level.kind != ClipLevel::Kind::Limit) return;
    // limit in place: the output trails the input, so no sample is written before it was read
    const Signal signal = SignalOf(samples);
    const std::vector<float> head = Head(signal);
    size_t written = 0;
    LimitedStream(signal, head, level.gain, recipe.ceiling, recipe.loop,
                  [&](std::span<const float> piece) {
                      for (float v : piece) samples[written++] = v * level.trim;
                  });
}

// The clip's samples before levelling, made in pieces as RenderClip makes them whole: every
// placement sounding in a piece adds its part there, in the same order, so each sum comes out
// the same. A loop's tails past its end wrap to its start; they are made once up front.
class PieceRenderer {
public:
    explicit PieceRenderer(const ClipRecipe& recipe)
        : recipe_(recipe), placements_(PlaceAll(recipe)), size_(ClipFrames(recipe)) {
        runs_.resize(placements_.size());
        for (size_t j = 0; j < placements_.size(); ++j) {
            PlacementRun run(placements_[j]);
            const auto size = static_cast<int64_t>(size_);
            firsts_.push_back(run.first);
            ends_.push_back(std::min(run.first + run.frames, size));
            if (!recipe.loop || run.first + run.frames <= size) continue;
            Tail tail{.placement = j};
            while (run.i < run.frames) {
                const int64_t index = run.first + run.i;
                const float value = run.Next();
                if (index < size) continue;
                const auto at = static_cast<size_t>(index % size);
                if (tail.pieces.empty() || at == 0) tail.pieces.push_back({.at = at});
                tail.pieces.back().values.push_back(value);
            }
            tails_.push_back(std::move(tail));
        }
        // the peak scale needs the whole clip heard once
        if (recipe.peak) {
            float peak = 0.0f;
            scaled_ = false;
            ReadPieces(Raw(), 0, size_, [&](std::span<const float> piece) {
                for (float s : piece) peak = std::max(peak, std::fabs(s));
            });
            if (peak > 0.0f) scale_ = *recipe.peak / peak;
        }
        scaled_ = true;
    }
    size_t Size() const { return size_; }

    // The samples as the clip's volume and peak scale leave them (before levelling).
    Signal Scaled() {
        return {size_, [this](size_t from, std::span<float> out) { Read(from, out); }};
    }

private:
    struct Piece {
        size_t at = 0;
        std::vector<float> values;
    };
    struct Tail {
        size_t placement = 0;
        std::vector<Piece> pieces;
    };

    Signal Raw() {
        return {size_, [this](size_t from, std::span<float> out) { Read(from, out); }};
    }

    void Read(size_t from, std::span<float> out) {
        std::fill(out.begin(), out.end(), 0.0f);
        if (from != next_)  // a jump: every placement starts over from its beginning
            for (auto& run : runs_) run.reset();
        const auto a = static_cast<int64_t>(from);
        const int64_t b = a + static_cast<int64_t>(out.size());
        size_t tail = 0;
        for (size_t j = 0; j < placements_.size(); ++j) {
            if (firsts_[j] < b && ends_[j] > a) {
                std::optional<PlacementRun>& run = runs_[j];
                if (!run) run.emplace(placements_[j]);
                while (run->first + run->i < a) (void)run->Next();  // catch up to the piece
                const int64_t to = std::min(ends_[j], b);
                for (int64_t k = run->first + run->i; k < to; ++k)
                    out[static_cast<size_t>(k - a)] += run->Next();
                if (to == ends_[j]) run.reset();
            }
            if (tail < tails_.size() && tails_[tail].placement == j) {
                for (const Piece& piece : tails_[tail].pieces) {
                    const size_t from2 = std::max(piece.at, from);
                    const size_t to2 = std::min(piece.at + piece.values.size(), from + out.size());
                    for (size_t k = from2; k < to2; ++k)
                        out[k - from] += piece.values[k - piece.at];
                }
                ++tail;
            }
        }
        next_ = from + out.size();
        for (float& s : out) s *= recipe_.volume;
        if (scaled_ && recipe_.peak && scale_)
            for (float& s : out) s *= *scale_;
    }

    const ClipRecipe& recipe_;
    std::vector<Placement> placements_;
    size_t size_;
    std::vector<int64_t> firsts_, ends_;
    std::vector<std::optional<PlacementRun>> runs_;
    std::vector<Tail> tails_;
    size_t next_ = 0;
    bool scaled_ = false;
    std::optional<float> scale_;
};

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
    if (recipe.loudness)
        ApplyLevel(recipe, FindLevel(recipe, SignalOf(clip.samples)), clip.samples);
    return clip;
}

ClipLevel FindClipLevel(const ClipRecipe& recipe) {
    if (!recipe.loudness) return {};
    PieceRenderer renderer(recipe);
    return FindLevel(recipe, renderer.Scaled());
}

struct ClipStream::State {
    State(std::shared_ptr<const ClipRecipe> from, ClipLevel clipLevel)
        : recipe(std::move(from)),
          renderer(*recipe),
          signal(renderer.Scaled()),
          level(clipLevel),
          head(level.kind == ClipLevel::Kind::Limit ? Head(signal) : std::vector<float>()) {}
    std::shared_ptr<const ClipRecipe> recipe;
    PieceRenderer renderer;
    Signal signal;
    ClipLevel level;
    std::vector<float> head;
    std::optional<ClipLimiter> limiter;
    size_t at = 0;
};

ClipStream::ClipStream(std::shared_ptr<const ClipRecipe> recipe, ClipLevel level)
    : state_(std::make_unique<State>(std::move(recipe), level)) {}

ClipStream::~ClipStream() = default;

size_t ClipStream::Frames() const {
    return state_->renderer.Size();
}

void ClipStream::Read(std::span<float> out) {
    State& p = *state_;
    const size_t n = p.renderer.Size();
    for (size_t done = 0; done < out.size();) {
        if (p.at == n) p.at = 0;
        const std::span<float> piece = out.subspan(done, std::min(out.size() - done, n - p.at));
        switch (p.level.kind) {
            case ClipLevel::Kind::None:
                p.signal.read(p.at, piece);
                break;
            case ClipLevel::Kind::Scale:
                p.signal.read(p.at, piece);
                for (float& s : piece) s *= p.level.gain;
                break;
            case ClipLevel::Kind::Limit:
                if (!p.limiter)
                    p.limiter.emplace(p.signal, p.head, p.level.gain, p.recipe->ceiling,
                                      p.recipe->loop);
                p.limiter->Next(piece);
                for (float& s : piece) s *= p.level.trim;
                break;
        }
        p.at += piece.size();
        done += piece.size();
        // the next lap limits from the start again, as the clip does
        if (p.at == n) p.limiter.reset();
    }
}

Result<AudioClip> SynthesizeClip(std::string_view text, std::string name, std::string_view file) {
    Result<ClipRecipe> recipe = ParseClipRecipeText(text, file);
    if (!recipe) return Fail(recipe.error());
    return RenderClip(recipe.value(), std::move(name));
}

}  // namespace hs
