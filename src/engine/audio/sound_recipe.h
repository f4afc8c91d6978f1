#pragma once
// A sound recipe: the content form of a clip (content/sounds/*.json, format in
// content/sounds/README.md). Parsing checks everything the synthesizer relies on, so rendering a
// parsed recipe cannot fail.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/result.h"

namespace hs {

/// Oscillator shapes.
enum class Waveform { Sine, Square, Triangle, Saw, Noise };

/// How a sweep moves from its start value to its end value.
enum class SweepCurve { Exponential, Linear };

/// A value in Hz that moves from `start` to `end` over `time` seconds, then holds.
struct Sweep {
    /// Value at the beginning of the sound.
    float start = 440.0f;
    /// Value at the end of the sweep.
    float end = 440.0f;
    /// Shape of the move; exponential sounds even for pitch.
    SweepCurve curve = SweepCurve::Exponential;
    /// Duration of the sweep in seconds; none means over the sound's gate length.
    std::optional<float> time;
};

/// Attack-decay-sustain-release amplitude envelope, times in seconds.
struct Envelope {
    /// Rise from 0 to 1.
    float attack = 0.005f;
    /// Fall from 1 to the sustain level.
    float decay = 0.0f;
    /// Level held until the gate closes, 0..1.
    float sustain = 1.0f;
    /// Fall to 0 after the gate closes.
    float release = 0.02f;
    /// Decay and release fall exponentially (natural for plucks and hits) instead of linearly.
    bool exponential = false;
};

/// A slow periodic modulation.
struct Modulation {
    /// Cycles per second.
    float rate = 0.0f;
    /// Vibrato: semitones of pitch swing; tremolo: fraction of gain taken away at the dip (0..1).
    float depth = 0.0f;
};

/// How one sound is made: shared by plain layers and by every note of a sequence.
struct VoiceRecipe {
    /// Oscillator shape.
    Waveform wave = Waveform::Sine;
    /// Pitch in Hz; for noise the rate of new random values (0 = every sample).
    Sweep freq;
    /// Fraction of the period a square wave is high.
    float duty = 0.5f;
    /// Gain of this voice.
    float volume = 1.0f;
    /// Amplitude envelope.
    Envelope envelope;
    /// Pitch wobble.
    Modulation vibrato;
    /// Loudness wobble.
    Modulation tremolo;
    /// Low-pass cutoff in Hz, if any.
    std::optional<Sweep> lowpass;
    /// High-pass cutoff in Hz, if any.
    std::optional<Sweep> highpass;
};

/// One sound placed in the clip.
struct LayerRecipe {
    /// How it sounds.
    VoiceRecipe voice;
    /// Seconds from the clip's start.
    float start = 0.0f;
    /// Gate length in seconds; the release follows.
    float length = 0.1f;
};

/// One step of a sequence: a note, a chord, a hit or a rest.
struct NoteRecipe {
    /// Beat at which it starts, from the sequence's start.
    float beat = 0.0f;
    /// Length in beats.
    float beats = 1.0f;
    /// Pitches in Hz; empty means the voice's own frequency (a hit).
    std::vector<float> pitches;
    /// Gain of this note.
    float velocity = 1.0f;
    /// A rest sounds nothing.
    bool rest = false;
};

/// A voice played as a list of notes at a tempo (jingles, music parts, footsteps, ticks).
struct SequenceRecipe {
    /// How every note sounds; a note's pitch scales the voice's frequency sweep.
    VoiceRecipe voice;
    /// Beats per minute.
    float tempo = 120.0f;
    /// Seconds from the clip's start.
    float start = 0.0f;
    /// Fraction of each note's length the gate stays open.
    float gate = 1.0f;
    /// How many times the notes are played back to back.
    int repeat = 1;
    /// The notes, with beats already accumulated.
    std::vector<NoteRecipe> notes;
    /// Total beats of one pass.
    float totalBeats = 0.0f;
};

/// A whole clip.
struct ClipRecipe {
    /// Seed of every noise source, so clips are identical on every run.
    uint32_t seed = 1;
    /// Gain of the whole clip.
    float volume = 1.0f;
    /// If set, the clip is scaled so that its largest sample has this level.
    std::optional<float> peak;
    /// If set, the clip is scaled to this loudness in LUFS: a one-shot's loudest 400 ms, a
    /// loop's gated average. Clips are levelled by how loud they sound, not by their peaks.
    std::optional<float> loudness;
    /// With a loudness: the true peak the clip may reach, in dBTP; louder peaks are limited.
    float ceiling = -1.0f;
    /// How the mixer plays the clip (role, voice cap, jitter).
    ClipPlayback playback;
    /// Length in seconds; none means up to the end of the last sound (loops: without tails).
    std::optional<float> length;
    /// A looping clip: sound past the end wraps to the start so that the loop is seamless.
    bool loop = false;
    /// Plain sounds.
    std::vector<LayerRecipe> layers;
    /// Note sequences.
    std::vector<SequenceRecipe> sequences;
};

/// Longest clip a recipe may make, in seconds; guards against runaway content.
inline constexpr float kMaxClipSeconds = 120.0f;

/// Reads a recipe from parsed JSON; errors read "<file>: <json path>: <what was expected>".
Result<ClipRecipe> ParseClipRecipe(const nlohmann::json& recipe, std::string_view file);
/// Parses JSON text (comments allowed) and reads the recipe from it.
Result<ClipRecipe> ParseClipRecipeText(std::string_view text, std::string_view file);
/// Frequency in Hz of a note name such as "A4", "C#5" or "Bb3"; none if it is not one.
std::optional<float> NoteFrequency(std::string_view name);

}  // namespace hs
