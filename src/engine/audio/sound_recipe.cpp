/*
 * Turns the JSON text of a sound recipe into a ClipRecipe, checking each value as it is read.
 * ReadClip walks down from the root through lists, layers and sequences to voices, sweeps and
 * notes, and every reader is handed the JSON path of its value so that an error can name the spot.
 * A bad value throws a RecipeError, which unwinds the whole walk and becomes an error result at
 * ParseClipRecipe. Keys that are left out mostly keep the defaults of the recipe structs. Some
 * reads depend on earlier ones: the wave decides the range of the frequency, and the step and
 * patterns must be known before the notes.
 */
#include "engine/audio/sound_recipe.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_clip.h"
#include "engine/content/json_text.h"
#include "engine/core/float_chars.h"

namespace hs {
namespace {

using nlohmann::json;

// Thrown inside the reader only; ParseClipRecipe turns it into an error result.
struct RecipeError {
    // Where in the recipe, such as "/layers/0/freq"; for a bad note the token's index follows in
    // brackets.
    std::string path;
    std::string message;
};

// Being noreturn, this lets a reader such as ReadWave end in an error without a return value. The
// root's path is the empty string, shown as "/".
[[noreturn]] void Throw(const std::string& path, std::string message) {
    throw RecipeError{path.empty() ? "/" : path, std::move(message)};
}

// Starting from the empty root path, "layers" gives "/layers", and joining "0" to that gives
// "/layers/0".
std::string Join(const std::string& path, std::string_view key) {
    return path + "/" + std::string(key);
}

std::string Describe(const json& value) {
    return JsonExcerpt(value, 40);
}

// Goes before CheckKeys: items() also walks arrays, with the indices as keys, so a list would
// otherwise be reported as having an unknown key "0".
void CheckObject(const json& value, const std::string& path) {
    if (!value.is_object()) Throw(path, "expected an object, got " + Describe(value));
}

// Catches misspelt keys, which would otherwise be silently ignored.
void CheckKeys(const json& object, const std::string& path,
               std::initializer_list<std::initializer_list<std::string_view>> keySets) {
    // A key is known if any one of the sets holds it, so layers and sequences can share kVoiceKeys
    // and each add their own.
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const auto& keys : keySets) {
            known = known || std::find(keys.begin(), keys.end(), key) != keys.end();
        }
        if (!known) Throw(Join(path, key), "unknown key");
    }
}

float ReadNumber(const json& value, const std::string& path, float min, float max) {
    if (!value.is_number()) Throw(path, "expected a number, got " + Describe(value));
    const double number = value.get<double>();
    // Both bounds are allowed. The check runs on the double, before narrowing: against a maximum
    // of 1, 1.00000001 is refused here, though as a float it would round to 1.
    if (!std::isfinite(number) || number < min || number > max) {
        Throw(path,
              fmt::format("expected a number from {} to {}, got {}", min, max, Describe(value)));
    }
    return static_cast<float>(number);
}

// Reads object[key] into `out` if present, leaving the default otherwise.
void Optional(const json& object, const std::string& path, const char* key, float& out, float min,
              float max) {
    // A key set to null counts as present and is refused as not being a number; to get the default
    // the key must be left out.
    if (object.contains(key)) out = ReadNumber(object[key], Join(path, key), min, max);
}

// Takes JSON booleans alone: 1 or "true" in quotes is an error, not a conversion.
void OptionalBool(const json& object, const std::string& path, const char* key, bool& out) {
    if (!object.contains(key)) return;
    if (!object[key].is_boolean()) {
        Throw(Join(path, key), "expected true or false, got " + Describe(object[key]));
    }
    out = object[key].get<bool>();
}

// ---- pitch and sweeps ---------------------------------------------------------------------------

float ReadHz(const json& value, const std::string& path, float min, float max) {
    // Note names skip the range check. NoteFrequency yields about 15.4 Hz (Cb0) to 16744 Hz (B#9),
    // which lies inside each range the callers pass; widening its octaves or narrowing a range
    // would break that.
    if (value.is_string()) {
        const auto hz = NoteFrequency(value.get<std::string>());
        if (!hz) Throw(path, "expected a note name like C4, F#3 or Bb5, got " + Describe(value));
        return *hz;
    }
    return ReadNumber(value, path, min, max);
}

// Accepts a bare number or note name as a constant, or an object describing a movement. The bounds
// apply to both ends of the sweep.
Sweep ReadSweep(const json& value, const std::string& path, float min, float max) {
    if (!value.is_object()) {
        const float hz = ReadHz(value, path, min, max);
        return Sweep{.start = hz, .end = hz};
    }
    CheckKeys(value, path, {{"start", "end", "curve", "time"}});
    if (!value.contains("start")) Throw(Join(path, "start"), "missing; a sweep needs a start");
    Sweep sweep;
    sweep.start = ReadHz(value["start"], Join(path, "start"), min, max);
    // Without "end" the sweep stays at its start, the same as the bare form.
    sweep.end =
        value.contains("end") ? ReadHz(value["end"], Join(path, "end"), min, max) : sweep.start;
    if (value.contains("curve")) {
        const json& curve = value["curve"];
        if (curve == "exp") {
            sweep.curve = SweepCurve::Exponential;
        } else if (curve == "linear") {
            sweep.curve = SweepCurve::Linear;
        } else {
            Throw(Join(path, "curve"), "expected \"exp\" or \"linear\", got " + Describe(curve));
        }
    }
    // An exponential curve moves by ratios, which cannot start from or reach 0. Checked after
    // "curve" is read, so it also covers a sweep that relies on the default curve. Only the
    // frequency of noise can get here with a 0, as the other callers pass a minimum of 1 or 10.
    if (sweep.curve == SweepCurve::Exponential && (sweep.start <= 0.0f || sweep.end <= 0.0f)) {
        Throw(path, "an exponential sweep needs start and end above 0");
    }
    if (value.contains("time")) {
        sweep.time = ReadNumber(value["time"], Join(path, "time"), 0.001f, kMaxClipSeconds);
    }
    return sweep;
}

// ---- voices -------------------------------------------------------------------------------------

const std::initializer_list<std::string_view> kVoiceKeys = {
    "wave", "freq", "duty", "volume", "envelope", "vibrato", "tremolo", "lowpass", "highpass"};

Waveform ReadWave(const json& value, const std::string& path) {
    static const std::pair<const char*, Waveform> kNames[] = {{"sine", Waveform::Sine},
                                                              {"square", Waveform::Square},
                                                              {"triangle", Waveform::Triangle},
                                                              {"saw", Waveform::Saw},
                                                              {"noise", Waveform::Noise}};
    for (const auto& [name, wave] : kNames) {
        // Comparing a JSON value with a string is false for any other type, so a number or a list
        // ends in the error below without a type check of its own.
        if (value == name) return wave;
    }
    Throw(path, "expected one of sine, square, triangle, saw, noise, got " + Describe(value));
}

Envelope ReadEnvelope(const json& value, const std::string& path) {
    CheckObject(value, path);
    CheckKeys(value, path, {{"attack", "decay", "sustain", "release", "shape"}});
    Envelope envelope;
    Optional(value, path, "attack", envelope.attack, 0.0f, kMaxClipSeconds);
    Optional(value, path, "decay", envelope.decay, 0.0f, kMaxClipSeconds);
    Optional(value, path, "sustain", envelope.sustain, 0.0f, 1.0f);
    Optional(value, path, "release", envelope.release, 0.0f, kMaxClipSeconds);
    if (value.contains("shape")) {
        const json& shape = value["shape"];
        if (shape != "linear" && shape != "exp") {
            Throw(Join(path, "shape"), "expected \"linear\" or \"exp\", got " + Describe(shape));
        }
        // The value is one of the two strings by now, so this single comparison settles it;
        // without "shape" the struct's default stands.
        envelope.exponential = shape == "exp";
    }
    return envelope;
}

// Serves vibrato and tremolo, which differ in the depth they allow: up to 12 for the first, up to
// 1 for the second.
Modulation ReadModulation(const json& value, const std::string& path, float maxDepth) {
    CheckObject(value, path);
    CheckKeys(value, path, {{"rate", "depth"}});
    Modulation modulation;
    Optional(value, path, "rate", modulation.rate, 0.0f, 100.0f);
    Optional(value, path, "depth", modulation.depth, 0.0f, maxDepth);
    return modulation;
}

// Reads the voice keys straight from the layer's or sequence's own object, where they sit beside
// keys like "start". It therefore cannot check for unknown keys; the callers do that, and check
// that it is an object, before calling.
VoiceRecipe ReadVoice(const json& object, const std::string& path) {
    VoiceRecipe voice;
    // Has to come before "freq", whose range and default depend on the wave.
    if (object.contains("wave")) voice.wave = ReadWave(object["wave"], Join(path, "wave"));
    if (object.contains("freq")) {
        // noise reads its frequency as a sample-and-hold rate, where 0 means plain white noise
        const bool noise = voice.wave == Waveform::Noise;
        voice.freq = ReadSweep(object["freq"], Join(path, "freq"), noise ? 0.0f : 1.0f,
                               noise ? float(kAudioSampleRate) : 20000.0f);
    } else if (voice.wave == Waveform::Noise) {
        // Noise without a frequency gets the plain white kind instead of the struct's default
        // frequency. The curve is linear because an exponential one at 0 is what ReadSweep
        // refuses.
        voice.freq = Sweep{.start = 0.0f, .end = 0.0f, .curve = SweepCurve::Linear};
    }
    Optional(object, path, "duty", voice.duty, 0.01f, 0.99f);
    Optional(object, path, "volume", voice.volume, 0.0f, 4.0f);
    if (object.contains("envelope")) {
        voice.envelope = ReadEnvelope(object["envelope"], Join(path, "envelope"));
    }
    if (object.contains("vibrato")) {
        voice.vibrato = ReadModulation(object["vibrato"], Join(path, "vibrato"), 12.0f);
    }
    if (object.contains("tremolo")) {
        voice.tremolo = ReadModulation(object["tremolo"], Join(path, "tremolo"), 1.0f);
    }
    for (const char* key : {"lowpass", "highpass"}) {
        if (!object.contains(key)) continue;
        // The minimum of 10 Hz keeps both ends above 0, so either curve works for a cutoff.
        Sweep cutoff = ReadSweep(object[key], Join(path, key), 10.0f, 20000.0f);
        (std::string_view(key) == "lowpass" ? voice.lowpass : voice.highpass) = cutoff;
    }
    return voice;
}

// Start and length are each limited on their own here; ReadList checks that their sum fits in a
// clip.
LayerRecipe ReadLayer(const json& object, const std::string& path) {
    CheckObject(object, path);
    CheckKeys(object, path, {kVoiceKeys, {"start", "length"}});
    LayerRecipe layer;
    layer.voice = ReadVoice(object, path);
    Optional(object, path, "start", layer.start, 0.0f, kMaxClipSeconds);
    Optional(object, path, "length", layer.length, 0.0f, kMaxClipSeconds);
    return layer;
}

// ---- note sequences -----------------------------------------------------------------------------

std::optional<float> ParseFloat(std::string_view text) {
    float value = 0.0f;
    const auto [end, error] = FloatFromChars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text: "1.5x" is refused, and so is an empty piece, as after
    // the slash in "1/". Infinities and NaN are refused too, since range checks by comparison
    // would let a NaN through.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "1.5", "1/2" or "3/4".
std::optional<float> ParseBeats(std::string_view text) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return ParseFloat(text);
    const auto over = ParseFloat(text.substr(0, slash));
    const auto under = ParseFloat(text.substr(slash + 1));
    // "3/4" gives 0.75. A zero below the slash is refused before the division, and "1/2/3" fails
    // because "2/3" is not a plain number.
    if (!over || !under || *under == 0.0f) return std::nullopt;
    return *over / *under;
}

// A note name starts with a letter from A to G and a number does not, so the order of the two
// attempts cannot change a meaning. The limits match those ReadVoice sets for a tone's frequency.
std::optional<float> ParsePitch(std::string_view text) {
    if (auto hz = NoteFrequency(text)) return hz;
    auto hz = ParseFloat(text);
    if (hz && *hz >= 1.0f && *hz <= 20000.0f) return hz;
    return std::nullopt;
}

// One token: pitch[:beats][@velocity], where pitch is r (rest), x (hit) or notes joined by '+'.
NoteRecipe ParseNote(std::string_view token, float defaultBeats, const std::string& where) {
    NoteRecipe note{.beats = defaultBeats};
    // Always throws, so the code after a call to it can use the optional it has just tested.
    const auto fail = [&](const std::string& expected) {
        Throw(where, "note \"" + std::string(token) + "\": " + expected);
    };
    std::string_view rest = token;
    if (const size_t at = rest.find('@'); at != std::string_view::npos) {
        const auto velocity = ParseFloat(rest.substr(at + 1));
        if (!velocity || *velocity < 0.0f || *velocity > 4.0f)
            fail("expected a velocity 0..4 after @");
        note.velocity = *velocity;
        rest = rest.substr(0, at);
    }
    if (const size_t colon = rest.find(':'); colon != std::string_view::npos) {
        const auto beats = ParseBeats(rest.substr(colon + 1));
        // A length of 0 or less would leave the next note at the same beat or move it back, so it
        // is refused.
        if (!beats || *beats <= 0.0f || *beats > 256.0f) fail("expected a length in beats after :");
        note.beats = *beats;
        rest = rest.substr(0, colon);
    }
    // A rest still carries its length, so it pushes later notes back: "r:2" is two beats of
    // silence.
    if (rest == "r") {
        note.rest = true;
        return note;
    }
    // A hit has no pitches either; the rest flag is what tells the two apart.
    if (rest == "x") return note;
    // Starts at 0 just to enter the loop. Each round takes the text up to the next plus; when none
    // is left, substr takes the remainder and the loop ends. An empty piece, as in "C4+", fails in
    // ParsePitch.
    for (size_t plus = 0; plus != std::string_view::npos;) {
        plus = rest.find('+');
        const auto pitch = ParsePitch(rest.substr(0, plus));
        if (!pitch) fail("expected a note name like C4, F#3 or Bb5, a frequency in Hz, r or x");
        note.pitches.push_back(*pitch);
        if (plus != std::string_view::npos) rest = rest.substr(plus + 1);
    }
    return note;
}

// Named note strings of the clip ("patterns"), which a notes string uses as "$name".
struct Patterns {
    // Points into the recipe being read, so that must outlive this; null when the clip has no
    // "patterns".
    const json* table = nullptr;
    // How many patterns are being expanded inside one another at the moment.
    int depth = 0;
};

// Declared ahead because it and ExpandPattern call each other.
void ReadNotesText(const std::string& text, const std::string& path, float step,
                   SequenceRecipe& sequence, Patterns& patterns);

// Adds the pattern's notes to the sequence at its current beat, as if its text stood in place of
// "$name". It uses the step of the sequence, so one pattern can run at different lengths in
// different sequences. Errors inside it are reported under "/patterns", where the text stands, not
// where it is used.
void ExpandPattern(std::string_view name, const std::string& where, float step,
                   SequenceRecipe& sequence, Patterns& patterns) {
    const std::string key(name);
    if (!patterns.table || !patterns.table->contains(key))
        Throw(where, "no pattern \"" + key + "\" in \"patterns\"");
    // Eight levels pass and the ninth is refused. A pattern that uses itself, directly or through
    // others, thus ends in an error instead of recursing without end.
    if (patterns.depth >= 8) Throw(where, "patterns nest deeper than 8 (a pattern uses itself?)");
    ++patterns.depth;
    const json& value = (*patterns.table)[key];
    const std::string path = "/patterns/" + key;
    const auto read = [&](const json& text, const std::string& at) {
        if (!text.is_string()) Throw(at, "expected a string of notes, got " + Describe(text));
        ReadNotesText(text.get<std::string>(), at, step, sequence, patterns);
    };
    if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) read(value[i], Join(path, std::to_string(i)));
    } else {
        read(value, path);
    }
    // Restored so that patterns used one after another do not add up; only nesting counts. A throw
    // skips this, but it also ends the whole read.
    --patterns.depth;
}

void ReadNotesText(const std::string& text, const std::string& path, float step,
                   SequenceRecipe& sequence, Patterns& patterns) {
    size_t index = 0;
    for (size_t pos = 0; pos < text.size();) {
        // A bar line separates tokens just as a space does and has no effect on timing.
        const size_t begin = text.find_first_not_of(" \t\r\n|", pos);
        if (begin == std::string::npos) break;
        // The last token has no separator after it: find_first_of then returns npos, which min
        // cuts to the end of the text.
        const size_t end = std::min(text.find_first_of(" \t\r\n|", begin), text.size());
        // Counts tokens as written, from 0; a "$name" is one token however many notes it brings.
        const std::string where = path + " (token " + std::to_string(index++) + ")";
        const std::string_view token = std::string_view(text).substr(begin, end - begin);
        if (token.starts_with('$')) {
            ExpandPattern(token.substr(1), where, step, sequence, patterns);
            pos = end;
            continue;
        }
        NoteRecipe note = ParseNote(std::string_view(text).substr(begin, end - begin), step, where);
        // Each note starts where the one before it ended. With a step of 0.5, "C4 E4:1 G4" from
        // beat 0 puts notes at 0, 0.5 and 1.5 and leaves the total at 2. A chord is one note here
        // and takes one length.
        note.beat = sequence.totalBeats;
        sequence.totalBeats += note.beats;
        sequence.notes.push_back(std::move(note));
        pos = end;
    }
}

void ReadNotes(const json& value, const std::string& path, float step, SequenceRecipe& sequence,
               Patterns& patterns) {
    if (value.is_string()) {
        ReadNotesText(value.get<std::string>(), path, step, sequence, patterns);
    } else if (value.is_array()) {
        // The strings of a list follow one another in time, so splitting a tune over several lines
        // changes nothing but the error paths.
        for (size_t i = 0; i < value.size(); ++i) {
            const std::string where = Join(path, std::to_string(i));
            if (!value[i].is_string())
                Throw(where, "expected a string of notes, got " + Describe(value[i]));
            ReadNotesText(value[i].get<std::string>(), where, step, sequence, patterns);
        }
    } else {
        Throw(path, "expected a string of notes or a list of such strings, got " + Describe(value));
    }
    // Checked once all strings are in, so a single blank one is allowed. Rests count as notes
    // here.
    if (sequence.notes.empty()) Throw(path, "expected at least one note");
}

// Patterns comes by value: each sequence starts at depth 0 with its own counter, while the table
// behind the pointer is shared.
SequenceRecipe ReadSequence(const json& object, const std::string& path, Patterns patterns) {
    CheckObject(object, path);
    CheckKeys(object, path, {kVoiceKeys, {"tempo", "start", "gate", "repeat", "step", "notes"}});
    SequenceRecipe sequence;
    sequence.voice = ReadVoice(object, path);
    Optional(object, path, "tempo", sequence.tempo, 1.0f, 1000.0f);
    Optional(object, path, "start", sequence.start, 0.0f, kMaxClipSeconds);
    Optional(object, path, "gate", sequence.gate, 0.01f, 4.0f);
    float repeat = 1.0f;
    Optional(object, path, "repeat", repeat, 1.0f, 1000.0f);
    // Read as a float to reuse the range check, then 2.5 and the like are refused rather than cut
    // to 2. Whole numbers up to 1000 are exact in a float.
    if (repeat != std::floor(repeat)) Throw(Join(path, "repeat"), "expected a whole number");
    sequence.repeat = static_cast<int>(repeat);
    float step = 1.0f;
    // The length of notes that give none of their own, so it has to be read before the notes.
    Optional(object, path, "step", step, 0.001f, 256.0f);
    if (!object.contains("notes")) Throw(Join(path, "notes"), "missing; a sequence needs notes");
    ReadNotes(object["notes"], Join(path, "notes"), step, sequence, patterns);
    return sequence;
}

// ---- the clip -----------------------------------------------------------------------------------

float SoundEnd(const LayerRecipe& layer) {
    return layer.start + layer.length;
}

// Converts beats to seconds: 16 beats repeated 4 times at tempo 120, starting at 1, end at 1 + 64
// * 60 / 120 = 33. It needs the total that ReadNotes has summed, and a tempo above 0, which
// ReadSequence ensures with its minimum of 1.
float SoundEnd(const SequenceRecipe& sequence) {
    return sequence.start + sequence.totalBeats * sequence.repeat * 60.0f / sequence.tempo;
}

// Shared by layers and sequences; the element type picks the SoundEnd overload. A missing key
// leaves the list empty, which ReadClip judges once both lists are read.
template <class T, class ReadFn>
void ReadList(const json& recipe, const char* key, std::vector<T>& out, ReadFn read) {
    if (!recipe.contains(key)) return;
    const json& list = recipe[key];
    const std::string path = Join("", key);
    if (!list.is_array()) Throw(path, "expected a list, got " + Describe(list));
    for (size_t i = 0; i < list.size(); ++i) {
        out.push_back(read(list[i], Join(path, std::to_string(i))));
        // Needed although start and length have limits: two values that each fit can add up to
        // more than a clip may last. Ending exactly at the limit is allowed.
        if (SoundEnd(out.back()) > kMaxClipSeconds) {
            Throw(Join(path, std::to_string(i)),
                  fmt::format("ends after {} s, the longest clip allowed", kMaxClipSeconds));
        }
    }
}

void ReadPlayback(const json& recipe, ClipPlayback& playback) {
    if (recipe.contains("role")) {
        // The role also decides how SoundLibrary::LoadFile keeps the clip: effects and jingles are
        // rendered at loading, music is made later.
        const json& role = recipe["role"];
        if (role == "effect") {
            playback.role = ClipRole::Effect;
        } else if (role == "jingle") {
            playback.role = ClipRole::Jingle;
        } else if (role == "music") {
            playback.role = ClipRole::Music;
        } else {
            Throw("/role", "expected \"effect\", \"jingle\" or \"music\", got " + Describe(role));
        }
    }
    if (recipe.contains("voices")) {
        const float voices = ReadNumber(recipe["voices"], "/voices", 1.0f, 32.0f);
        if (voices != std::floor(voices)) Throw("/voices", "expected a whole number");
        playback.maxVoices = static_cast<int>(voices);
    }
    if (recipe.contains("jitter")) {
        const json& jitter = recipe["jitter"];
        CheckObject(jitter, "/jitter");
        CheckKeys(jitter, "/jitter", {{"pitch", "start"}});
        Optional(jitter, "/jitter", "pitch", playback.pitchJitter, 0.0f, 2.0f);
        Optional(jitter, "/jitter", "start", playback.startJitter, 0.0f, 0.05f);
    }
}

ClipRecipe ReadClip(const json& recipe) {
    CheckObject(recipe, "");
    CheckKeys(recipe, "",
              {{"seed", "volume", "peak", "loudness", "length", "loop", "layers", "sequences",
                "patterns", "role", "voices", "jitter", "ceiling"}});
    ClipRecipe clip;
    if (recipe.contains("seed")) {
        const json& seed = recipe["seed"];
        // Negative numbers and fractions are not unsigned in the JSON library. The size is
        // compared as 64 bits before narrowing, as 4294967296 would otherwise wrap to seed 0.
        if (!seed.is_number_unsigned() || seed.get<uint64_t>() > UINT32_MAX) {
            Throw("/seed", "expected a whole number from 0 to 4294967295, got " + Describe(seed));
        }
        clip.seed = seed.get<uint32_t>();
    }
    Optional(recipe, "", "volume", clip.volume, 0.0f, 4.0f);
    if (recipe.contains("peak")) clip.peak = ReadNumber(recipe["peak"], "/peak", 0.01f, 1.0f);
    if (recipe.contains("loudness")) {
        // Both keys set the clip's level, so giving both is an error instead of one quietly
        // winning. This relies on "peak" having been read just before.
        if (clip.peak) Throw("/loudness", "give \"peak\" or \"loudness\", not both");
        clip.loudness = ReadNumber(recipe["loudness"], "/loudness", -60.0f, 0.0f);
    }
    Optional(recipe, "", "ceiling", clip.ceiling, -30.0f, 0.0f);
    ReadPlayback(recipe, clip.playback);
    if (recipe.contains("length")) {
        clip.length = ReadNumber(recipe["length"], "/length", 0.001f, kMaxClipSeconds);
    }
    OptionalBool(recipe, "", "loop", clip.loop);
    ReadList(recipe, "layers", clip.layers, ReadLayer);
    Patterns patterns;
    if (recipe.contains("patterns")) {
        CheckObject(recipe["patterns"], "/patterns");
        // Must be set before the sequences are read, since their notes look names up in it.
        // Patterns are parsed where they are used, so a mistake in an unused one goes unreported.
        patterns.table = &recipe["patterns"];
    }
    ReadList(recipe, "sequences", clip.sequences, [&](const json& value, const std::string& path) {
        return ReadSequence(value, path, patterns);
    });
    // An empty list counts the same as a missing one.
    if (clip.layers.empty() && clip.sequences.empty()) {
        Throw("", "expected at least one entry in \"layers\" or \"sequences\"");
    }
    return clip;
}

}  // namespace

std::optional<float> NoteFrequency(std::string_view name) {
    // Semitones above C, looked up by letter. A and B come out highest because an octave number
    // changes at C, not at A.
    static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return std::nullopt;
    int semitone = kSemitones[name[0] - 'A'];
    size_t pos = 1;
    // The size check above makes reading this second character valid. One accidental is taken; a
    // second one, as in "C##4", fails when the octave is parsed.
    if (name[pos] == '#') {
        ++semitone;
        ++pos;
    } else if (name[pos] == 'b') {
        --semitone;
        ++pos;
    }
    int octave = 0;
    const auto [end, error] = std::from_chars(name.data() + pos, name.data() + name.size(), octave);
    // The octave must fill the rest of the name, so "C#" and "C4x" are refused. from_chars accepts
    // a minus sign, hence the test for negative octaves.
    if (error != std::errc() || end != name.data() + name.size() || octave < 0 || octave > 9) {
        return std::nullopt;
    }
    // MIDI numbering, where A4 is 69 and tuned to 440 Hz. C4 gives 12 * 5 + 0 = 60, about 261.6
    // Hz. Accidentals may cross the octave without special care: Cb4 is 48 + 12 - 1 = 59, the same
    // as B3.
    const int midi = 12 * (octave + 1) + semitone;
    return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

// The first bad value ends the read, so a file yields one error, such as "file: /layers/0/freq:
// expected ...". Exceptions of other types pass through to the caller.
Result<ClipRecipe> ParseClipRecipe(const nlohmann::json& recipe, std::string_view file) {
    try {
        return ReadClip(recipe);
    } catch (const RecipeError& error) {
        return Fail(std::string(file) + ": " + error.path + ": " + error.message);
    }
}

Result<ClipRecipe> ParseClipRecipeText(std::string_view text, std::string_view file) {
    auto recipe = ParseJsonText(text);
    // Text that is not valid JSON fails here, with the file name put in front as for recipe
    // errors.
    if (!recipe) return Fail(std::string(file) + ": " + recipe.error());
    return ParseClipRecipe(recipe.value(), file);
}

}  // namespace hs
