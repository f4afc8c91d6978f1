/*
 * Sums the playing sounds into one mono block, runs it through the master bus and copies the
 * result to the output channels. A voice is a reusable slot reached through a handle, and it owns
 * one current sound; a sound it lets go of is copied to released_, where it rings out or fades on
 * its own. The transport calls only change this state. Sound is made in Mix, or passed over
 * silently in Skip, and both go through Sum, which works out each gain and calls Run; Run picks
 * the sample storage and RunOn advances the position. Nothing here locks the voices, so callers
 * must keep other threads out.
 */
#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "engine/audio/loudness_meter.h"
#include "engine/core/log.h"

namespace hs {

// Returns string literals, so the pointer stays valid and the caller frees nothing; a value
// outside the enum gives "?".
const char* ToString(AudioEventKind kind) {
    switch (kind) {
        case AudioEventKind::Play:
            return "Play";
        case AudioEventKind::Pause:
            return "Pause";
        case AudioEventKind::Unpause:
            return "Unpause";
        case AudioEventKind::Stop:
            return "Stop";
        case AudioEventKind::Mute:
            return "Mute";
        case AudioEventKind::Unmute:
            return "Unmute";
    }
    return "?";
}

// ---- voices -------------------------------------------------------------------------------------

AudioMixer::AudioMixer(const MasterBusDesc& bus, uint32_t seed)
    : bus_(bus), jitterState_(seed == 0 ? 1 : seed) {}

// Reuses the most recently freed slot before growing voices_. The handle holds slot + 1, so index
// 0 can mean "no voice": the first slot gives index1 = 1.
VoiceId AudioMixer::CreateVoice(const VoiceDesc& desc) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(voices_.size());
        voices_.emplace_back();
    }
    Voice& voice = voices_[slot];
    // Resetting the slot would wipe its generation and let handles to an earlier voice match
    // again, so the count is carried over.
    const uint32_t generation = voice.generation;
    voice = Voice{.desc = desc, .generation = generation, .alive = true};
    voice.desc.volume = std::clamp(desc.volume, 0.0f, 1.0f);
    return VoiceId{slot + 1, generation};
}

// The voice's sound fades out from released_ after the voice is gone. Release has to come first,
// because it copies the volume and clip that are cleared below and stamps the sound with the
// generation that is still current.
void AudioMixer::DestroyVoice(VoiceId id) {
    Voice* voice = Find(id);
    if (!voice) return;
    if (voice->playing) Release(id, *voice, true);
    voice->alive = false;
    voice->desc = {};
    voice->sound = {};
    // a new generation makes every handle to the old voice stale
    ++voice->generation;
    freeSlots_.push_back(id.index1 - 1);
}

// A handle is good only while its slot is alive and the generations match. After a destroy, {1, 5}
// fails against slot 0 at generation 6, even when a new voice lives there.
bool AudioMixer::IsValid(VoiceId id) const {
    return id.index1 != 0 && id.index1 <= voices_.size() && voices_[id.index1 - 1].alive &&
           voices_[id.index1 - 1].generation == id.generation;
}

// Freed slots stay in voices_, so its size would count too many; only the live ones are counted.
int AudioMixer::VoiceCount() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.alive; }));
}

AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
    // Dropping const is allowed because this overload runs on a mixer that is not const.
    return const_cast<Voice*>(static_cast<const AudioMixer*>(this)->Find(id));
}

// The result points into voices_, so it must not be kept across CreateVoice, which may move the
// array as it grows. Null means a stale handle, and callers then do nothing or return a neutral
// value.
const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const {
    if (IsValid(id)) return &voices_[id.index1 - 1];
    // misuse, not a crash: the caller kept a handle past its voice's life
    LogOnce(warnedStale_, LogLevel::Warn,
            "audio: call on a destroyed or unknown voice ignored (logged once)");
    return nullptr;
}

// Runs the listener synchronously inside the mixer call that caused the event, with copies of the
// names, so a kept event does not depend on the voice living on.
void AudioMixer::Report(AudioEventKind kind, VoiceId id, const Voice& voice) {
    if (!listener_) return;
    listener_(AudioEvent{.kind = kind,
                         .voice = id,
                         .voiceName = voice.desc.name,
                         .clipName = voice.desc.clip ? voice.desc.clip->name : std::string(),
                         .loop = voice.desc.loop,
                         .volume = voice.desc.volume,
                         .time = StreamTime()});
}

void AudioMixer::SetEventListener(std::function<void(const AudioEvent&)> listener) {
    listener_ = std::move(listener);
}

// ---- letting go of sounds -----------------------------------------------------------------------

void AudioMixer::Release(VoiceId id, Voice& voice, bool fade) {
    Sound released = voice.sound;
    if (fade) {
        // a sound that has not started yet has nothing to fade
        if (released.delay > 0) return;
        released.fadeStep = -1.0f / kFadeFrames;
    }
    released.owner = id.index1;
    released.ownerGeneration = id.generation;
    released.volume = voice.desc.volume;
    released_.push_back(std::move(released));
    // Above the limit, the earliest entry not yet fading is told to fade instead of being cut, so
    // the list can stay over kMaxReleased until fades end. If every entry fades already, nothing
    // more is done.
    if (released_.size() <= kMaxReleased) return;
    for (Sound& oldest : released_)
        if (oldest.fadeStep >= 0.0f) {
            oldest.fadeStep = -1.0f / kFadeFrames;
            break;
        }
}

// Fades the oldest copies of a clip until one more fits under its maxVoices. Sounds already fading
// do not count, so each pass lowers the count by one and the loop ends. With maxVoices 4 and four
// copies sounding, one is faded, three remain and the new one makes four.
void AudioMixer::MakeRoomFor(const ClipRef& clip) {
    const auto counts = [&](const Sound& s) { return s.clip == clip && s.fadeStep >= 0.0f; };
    for (;;) {
        int count = 0;
        Sound* oldest = nullptr;
        Voice* owner = nullptr;
        for (Sound& s : released_)
            if (counts(s)) {
                ++count;
                // The serial is given out at Play and kept by a released copy, so it orders sounds
                // by start, whichever place holds them.
                if (!oldest || s.serial < oldest->serial) oldest = &s;
            }
        for (Voice& v : voices_)
            if (v.alive && v.playing && counts(v.sound)) {
                ++count;
                if (!oldest || v.sound.serial < oldest->serial) {
                    oldest = &v.sound;
                    owner = &v;
                }
            }
        if (count < clip->playback.maxVoices || !oldest) return;
        if (!owner) {
            oldest->fadeStep = -1.0f / kFadeFrames;
            continue;
        }
        // the oldest copy is another voice's own sound: that voice lets go of it
        const auto slot = static_cast<uint32_t>(owner - voices_.data());
        Release({slot + 1, owner->generation}, *owner, true);
        // The other voice ends up stopped at time 0, and no Stop event is reported for it.
        owner->playing = false;
        owner->sound.position = 0.0;
    }
}

// Gives a play its own pitch and delay. Random numbers are drawn only for a jitter that is set, so
// clips without jitter do not move the sequence on.
void AudioMixer::Jitter(Sound& sound) {
    const auto next = [&] {  // xorshift32 in -1..1
        // Xorshift never leaves zero, which is why the constructor turns seed 0 into 1.
        jitterState_ ^= jitterState_ << 13;
        jitterState_ ^= jitterState_ >> 17;
        jitterState_ ^= jitterState_ << 5;
        return static_cast<float>(jitterState_) * (2.0f / 4294967295.0f) - 1.0f;
    };
    const ClipPlayback& playback = sound.clip->playback;
    // Semitones become a speed factor: a draw of 1 with a pitchJitter of 1 gives 2^(1/12), about
    // 1.059 source frames per output frame.
    if (playback.pitchJitter > 0.0f) sound.step = std::exp2(next() * playback.pitchJitter / 12.0);
    // The draw is moved from -1..1 to 0..1, as a start can only be late: a startJitter of 0.05 s
    // gives 0 to 2400 frames.
    if (playback.startJitter > 0.0f)
        sound.delay =
            static_cast<size_t>((next() * 0.5f + 0.5f) * playback.startJitter * kAudioSampleRate);
}

// ---- voice settings and transport ---------------------------------------------------------------

void AudioMixer::SetClip(VoiceId id, ClipRef clip) {
    if (Voice* voice = Find(id)) {
        // Must come before the new clip is set and the sound is cleared; the released copy holds
        // its own reference to the old clip while it fades. The voice is then silent until the
        // next Play.
        if (voice->playing) Release(id, *voice, true);
        voice->desc.clip = std::move(clip);
        voice->playing = voice->paused = false;
        voice->sound = {};
    }
}

void AudioMixer::SetLoop(VoiceId id, bool loop) {
    if (Voice* voice = Find(id)) {
        voice->desc.loop = loop;
        // The running sound has its own loop flag, so a loop switched off here plays to the end of
        // its current lap and stops. Copies already released keep the flag they had.
        voice->sound.loop = loop;
    }
}

void AudioMixer::SetVolume(VoiceId id, float volume) {
    if (Voice* voice = Find(id)) voice->desc.volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioMixer::SetMute(VoiceId id, bool mute) {
    Voice* voice = Find(id);
    // Only a real change is reported, unlike Pause or Stop, which report even when nothing was
    // playing.
    if (!voice || voice->desc.mute == mute) return;
    voice->desc.mute = mute;
    Report(mute ? AudioEventKind::Mute : AudioEventKind::Unmute, id, *voice);
}

// Starts the voice's clip from the beginning under a new serial. The request is reported even if
// there is nothing audible to play, so listeners see it either way.
void AudioMixer::Play(VoiceId id) {
    Voice* voice = Find(id);
    if (!voice) return;
    // a one-shot rings out under the new sound; a loop (or anything endless) fades
    if (voice->playing) Release(id, *voice, voice->sound.loop);
    // Cleared before MakeRoomFor, which would otherwise count the old sound twice: once in
    // released_ and once as the voice's own.
    voice->playing = voice->paused = false;
    const ClipRef& clip = voice->desc.clip;
    // without a clip (or with an empty one) there is nothing to play, as with an empty source
    const bool audible = clip && clip->Frames() > 0;
    if (audible) MakeRoomFor(clip);
    voice->playing = audible;
    voice->sound = Sound{.clip = clip, .loop = voice->desc.loop, .serial = ++serial_};
    if (voice->playing) {
        Jitter(voice->sound);
        // Asking now starts the rendering at once instead of at the next block. A null result is
        // fine, since Run asks again each block.
        if (clip->deferred) voice->sound.deferred = clip->deferred->TryGet();
    }
    Report(AudioEventKind::Play, id, *voice);
}

void AudioMixer::Pause(VoiceId id) {
    Voice* voice = Find(id);
    if (!voice) return;
    if (voice->playing) {
        // The released copy fades out while the voice's own sound keeps its position, which is
        // where Unpause picks it up.
        Release(id, *voice, true);
        voice->playing = false;
        voice->paused = true;
    }
    Report(AudioEventKind::Pause, id, *voice);
}

void AudioMixer::Unpause(VoiceId id) {
    Voice* voice = Find(id);
    if (!voice) return;
    if (voice->paused) {
        voice->paused = false;
        voice->playing = true;
        // Fades in from silence, as resuming in the middle of a waveform at full level would
        // click. Without a preceding pause, only the event is sent.
        voice->sound.fade = 0.0f;
        voice->sound.fadeStep = 1.0f / kFadeFrames;
    }
    Report(AudioEventKind::Unpause, id, *voice);
}

void AudioMixer::Stop(VoiceId id) {
    Voice* voice = Find(id);
    if (!voice) return;
    if (voice->playing) Release(id, *voice, true);
    // a stop silences the source: what it let ring out fades too (sound switched off)
    for (Sound& released : released_)
        if (released.owner == id.index1 && released.ownerGeneration == id.generation &&
            released.fadeStep >= 0.0f)
            released.fadeStep = -1.0f / kFadeFrames;
    voice->playing = voice->paused = false;
    voice->sound.position = 0.0;
    Report(AudioEventKind::Stop, id, *voice);
}

// Moves within the clip, whether it is playing or not. Times are cut to whole frames and held
// between 0 and the last frame, because RunOn needs a position below the length: 1.5 s becomes
// frame 72000, and a time past the end becomes length - 1.
void AudioMixer::SetTime(VoiceId id, double seconds) {
    Voice* voice = Find(id);
    if (!voice || !voice->desc.clip) return;
    const double frames = std::floor(std::max(0.0, seconds) * kAudioSampleRate);
    const size_t length = voice->desc.clip->Frames();
    voice->sound.position = std::min(frames, length == 0 ? 0.0 : double(length - 1));
    // a streamed play is made in order from its start: a new one is made up to there
    voice->sound.stream.reset();
    // Stream frames are numbered on through the laps, so a fresh stream has to start again at lap
    // 0.
    voice->sound.lap = 0;
}

// ---- queries ------------------------------------------------------------------------------------

const ClipRef& AudioMixer::Clip(VoiceId id) const {
    // A static empty reference lets the function return by reference for a stale handle too.
    static const ClipRef kNone;
    const Voice* voice = Find(id);
    return voice ? voice->desc.clip : kNone;
}

bool AudioMixer::Loop(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice && voice->desc.loop;
}

float AudioMixer::Volume(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice ? voice->desc.volume : 0.0f;
}

bool AudioMixer::IsMuted(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice && voice->desc.mute;
}

bool AudioMixer::IsPlaying(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice && voice->playing;
}

bool AudioMixer::IsPaused(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice && voice->paused;
}

// Position within the current lap, in seconds of the clip; a detuned sound therefore runs faster
// or slower than real time.
double AudioMixer::Time(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice ? voice->sound.position / kAudioSampleRate : 0.0;
}

void AudioMixer::SetMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

// ---- mixing -------------------------------------------------------------------------------------

namespace {

// Samples held in one block, as RunOn reads them.
template <class Sample>
struct HeldSamples {
    // Not owned: the clip or the sound's deferred pointer must keep the block alive during the
    // run.
    const Sample* samples;
    Sample operator[](size_t at) const { return samples[at]; }
    // the first sample of the next lap
    Sample First() const { return samples[0]; }
    // Each lap reads the same block again, so there is nothing to move on.
    void Wrapped() {}
};

// A streamed play's samples: frame `at` of the current lap.
struct RingSamples {
    // Laps lie one after another in the stream's numbering: with n = 1000, frame 20 of lap 2 is
    // stream frame 2020. The lap counter belongs to the sound, so it lasts from block to block.
    const TrackRing* ring;
    uint64_t* lap;
    uint64_t n;
    int16_t operator[](size_t at) const { return ring->At(*lap * n + at); }
    int16_t First() const { return ring->At((*lap + 1) * n); }
    void Wrapped() { ++*lap; }
};

// A sound nobody listens to: only its position moves (RunOn reads nothing without output).
struct NoSamples {
    // Laps are still counted without output, so the stream position is right if the sound is
    // listened to later.
    uint64_t* lap;
    int16_t operator[](size_t) const { return 0; }
    int16_t First() const { return 0; }
    void Wrapped() { ++*lap; }
};

}  // namespace

// Adds one block of the sound to `out`, with the gain sliding from gainFrom to gainTo, and returns
// false once the sound is over. True does not mean that anything was added: a sound waiting for
// its samples also returns true, with its position and start delay unchanged.
bool AudioMixer::Run(Sound& sound, std::span<float> out, size_t frames, float gainFrom,
                     float gainTo) {
    if (sound.clip->streamed) return RunStreamed(sound, out, frames, gainFrom, gainTo);
    // kept as 16-bit values: their unit goes into the gain
    constexpr float kUnit = DeferredSamples::kUnit;
    if (const std::vector<int16_t>& kept = sound.clip->kept; !kept.empty()) {
        return RunOn(sound, HeldSamples<int16_t>{kept.data()}, kept.size(), out, frames,
                     gainFrom * kUnit, gainTo * kUnit);
    }
    if (!sound.clip->deferred) {
        const std::vector<float>& samples = sound.clip->samples;
        return RunOn(sound, HeldSamples<float>{samples.data()}, samples.size(), out, frames,
                     gainFrom, gainTo);
    }
    if (!sound.deferred) {
        // The sound holds the samples from here on. DeferredSamples keeps only a weak reference
        // once they are taken, so the memory goes when the last sound using it does.
        sound.deferred = sound.clip->deferred->TryGet();
        if (!sound.deferred) return true;  // still being made: the sound waits at its start
    }
    return RunOn(sound, HeldSamples<int16_t>{sound.deferred->data()}, sound.deferred->size(), out,
                 frames, gainFrom * kUnit, gainTo * kUnit);
}

bool AudioMixer::RunStreamed(Sound& sound, std::span<float> out, size_t frames, float gainFrom,
                             float gainTo) {
    const size_t n = sound.clip->Frames();
    if (out.empty()) {  // nobody listens (headless): nothing is made, the sound moves on
        // Set here too, so that a track released for this one can fade; WaitsForItsTrack would
        // otherwise hold it back for as long as nobody listens.
        sound.heard = true;
        return RunOn(sound, NoSamples{&sound.lap}, n, out, frames, gainFrom, gainTo);
    }
    // a block longer than the ring holds at once (an offline mix) goes in turns
    constexpr size_t kTurn = TrackRing::kCapacity / 4;
    if (frames > kTurn) {
        // Each turn gets its own part of the gain ramp: a ramp from 0 to 1 over four equal turns
        // runs 0 to 0.25, 0.25 to 0.5 and so on, with no step between them.
        const float slope = (gainTo - gainFrom) / static_cast<float>(frames);
        for (size_t done = 0; done < frames; done += kTurn) {
            const size_t count = std::min(kTurn, frames - done);
            if (!RunStreamed(sound, out.subspan(done, count), count,
                             gainFrom + slope * static_cast<float>(done),
                             gainFrom + slope * static_cast<float>(done + count)))
                return false;
        }
        return true;
    }
    if (!sound.stream) sound.stream = sound.clip->streamed->Start();
    TrackRing& ring = sound.stream->Ring();
    // Held from the range check through the reads in RunOn, so the frames that were checked are
    // the ones read.
    std::unique_lock lock = ring.Lock();
    // the frames this block may read: from the sound's position to one past where it ends
    const uint64_t lapStart = sound.lap * n;
    const uint64_t from = lapStart + static_cast<uint64_t>(sound.position);
    // The margin covers the neighbour sample used for detuned sounds. From position 100, 512
    // frames at step 1 read up to frame 611, its neighbour is 612, and `to` is 614. The range may
    // run on into the next lap.
    const uint64_t to = lapStart +
                        static_cast<uint64_t>(
                            std::ceil(sound.position + static_cast<double>(frames) * sound.step)) +
                        2;
    if (!ring.Holds(from, to)) {
        if (!waitForStreams_) {
            ring.Want(to);
            return true;  // not made yet: the sound waits where it is
        }
        ring.WaitFor(from, to, lock);
    }
    sound.heard = true;
    constexpr float kUnit = TrackRing::kUnit;
    const bool going = RunOn(sound, RingSamples{&ring, &sound.lap, n}, n, out, frames,
                             gainFrom * kUnit, gainTo * kUnit);
    ring.Want(to);
    return going;
}

// The one place where a sound moves. It expects a position below n on entry and keeps it so by
// wrapping or ending; the caller resets the position of a sound that ends. Samples are added to
// `out`, never written over it.
template <class Samples>
bool AudioMixer::RunOn(Sound& sound, Samples samples, size_t n, std::span<float> out, size_t frames,
                       float gainFrom, float gainTo) {
    using Sample = decltype(samples[0]);
    if (n == 0) return false;
    // The start delay uses up output frames first: a delay of 700 with blocks of 512 skips the
    // whole first block, then 188 frames of the second.
    size_t i = std::min(sound.delay, frames);
    sound.delay -= i;
    const float slope = frames > 0 ? (gainTo - gainFrom) / static_cast<float>(frames) : 0.0f;
    // the usual case, a sound at its own pitch with no fade running: whole runs of samples
    while (i < frames && sound.step == 1.0 && sound.fadeStep == 0.0f &&
           sound.position == std::floor(sound.position)) {
        const auto at = static_cast<size_t>(sound.position);
        // Each run stops at the block's end or the clip's end. In a loop of 1000 frames at
        // position 900, a block of 512 takes 100 frames, wraps and takes 412 more.
        const size_t count = std::min(frames - i, n - at);
        if (!out.empty())
            for (size_t k = 0; k < count; ++k)
                out[i + k] += static_cast<float>(samples[at + k]) *
                              (gainFrom + slope * static_cast<float>(i + k)) * sound.fade;
        i += count;
        sound.position += static_cast<double>(count);
        if (sound.position >= static_cast<double>(n)) {
            if (!sound.loop) return false;
            sound.position = 0.0;
            samples.Wrapped();
        }
    }
    for (; i < frames; ++i) {
        if (!out.empty()) {
            const auto at = static_cast<size_t>(sound.position);
            const auto frac = static_cast<float>(sound.position - static_cast<double>(at));
            auto value = static_cast<float>(samples[at]);
            if (frac > 0.0f) {  // detuned: between two samples
                // Past the last sample a loop blends into the first one of its next lap and a
                // one-shot into silence. Position 10.25 gives three quarters of sample 10 and one
                // quarter of sample 11.
                const auto next = static_cast<float>(
                    at + 1 < n ? samples[at + 1] : (sound.loop ? samples.First() : Sample{}));
                value += (next - value) * frac;
            }
            out[i] += value * (gainFrom + slope * static_cast<float>(i)) * sound.fade;
        }
        // The fade moves frame by frame. Reaching 0 ends the sound even in the middle of a block;
        // reaching 1 stops the fade, and the next block can use the fast runs above.
        if (sound.fadeStep != 0.0f) {
            sound.fade += sound.fadeStep;
            if (sound.fade <= 0.0f) return false;
            if (sound.fade >= 1.0f) {
                sound.fade = 1.0f;
                sound.fadeStep = 0.0f;
            }
        }
        sound.position += sound.step;
        if (sound.position >= static_cast<double>(n)) {
            if (!sound.loop) return false;
            // Keeps the overshoot, so a detuned loop holds its pitch across the seam: 1000.03 in a
            // clip of 1000 frames goes on at 0.03.
            sound.position = std::fmod(sound.position, static_cast<double>(n));
            samples.Wrapped();
        }
    }
    return true;
}

// Moves the duck level one block onward, so it must be called once per block; Sum does so for Skip
// as well.
float AudioMixer::MusicGain(size_t frames) {
    // a jingle is heard once it has started (its start jitter is over)
    const auto jingle = [](const Sound& s) {
        return s.clip && s.clip->playback.role == ClipRole::Jingle && s.delay == 0;
    };
    bool ducked = std::any_of(released_.begin(), released_.end(), jingle);
    for (const Voice& v : voices_) ducked = ducked || (v.alive && v.playing && jingle(v.sound));
    // down in about 40 ms, back up in about 400 ms
    const double seconds = static_cast<double>(frames) / kAudioSampleRate;
    // The share of the remaining way covered in this block, which makes the speed independent of
    // block size. For 512 frames (10.7 ms) it is about 0.23 going down and 0.026 coming back.
    const double rate = ducked ? 1.0 - std::exp(-seconds / 0.04) : 1.0 - std::exp(-seconds / 0.4);
    const auto target = ducked ? static_cast<float>(DbToGain(kDuckDb)) : 1.0f;
    duck_ += static_cast<float>((target - duck_) * rate);
    return duck_;
}

// True for a released music sound whose voice is already playing a successor that has no samples
// yet. If the voice was stopped or destroyed, there is nothing to wait for and the fade runs at
// once.
bool AudioMixer::WaitsForItsTrack(const Sound& released) const {
    if (!released.clip || released.clip->playback.role != ClipRole::Music) return false;
    if (!IsValid({released.owner, released.ownerGeneration})) return false;
    const Voice& owner = voices_[released.owner - 1];
    if (!owner.playing || !owner.sound.clip) return false;
    if (owner.sound.clip->streamed) return !owner.sound.heard;
    return owner.sound.clip->deferred && !owner.sound.deferred;
}

// An empty span makes RunOn move positions and fades without reading samples; the master bus is
// not run.
void AudioMixer::Skip(size_t frames) {
    Sum({}, frames);
}

void AudioMixer::Mix(std::span<float> out, int channels) {
    assert((channels == 1 || channels == 2) && "the mixer writes mono or stereo");
    assert(out.size() % static_cast<size_t>(channels) == 0 && "out holds whole frames");
    const size_t frames = out.size() / static_cast<size_t>(channels);
    // Has to be zeroed, since every sound adds to it.
    scratch_.assign(frames, 0.0f);
    Sum(scratch_, frames);
    bus_.Process(scratch_);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) out[i * static_cast<size_t>(channels) + c] = scratch_[i];
}

void AudioMixer::Sum(std::span<float> mono, size_t frames) {
    // Music gain slides from the last block's duck level to the new one, so ducking has no steps
    // at block edges.
    const float duckFrom = duck_;
    const float duckTo = MusicGain(frames);
    const auto gains = [&](const ClipRef& clip, float volume, bool mute) {
        // A muted sound still runs with gain 0, so after unmuting it is heard where it would have
        // been by then.
        const float gain = mute ? 0.0f : volume * masterVolume_;
        const bool music = clip && clip->playback.role == ClipRole::Music;
        return std::pair{gain * (music ? duckFrom : 1.0f), gain * (music ? duckTo : 1.0f)};
    };
    // Voices run before released sounds, so a track that becomes ready in this block lets its
    // predecessor start fading in the same block.
    for (Voice& voice : voices_) {
        if (!voice.alive || !voice.playing) continue;
        const auto [from, to] = gains(voice.sound.clip, voice.desc.volume, voice.desc.mute);
        if (!Run(voice.sound, mono, frames, from, to)) {
            voice.playing = false;
            voice.sound.position = 0.0;
        }
    }
    for (size_t i = 0; i < released_.size();) {
        Sound& sound = released_[i];
        // a released sound follows its voice's mute (the music switch), as long as it lives
        const bool muted =
            IsValid({sound.owner, sound.ownerGeneration}) && voices_[sound.owner - 1].desc.mute;
        const auto [from, to] = gains(sound.clip, sound.volume, muted);
        // a track let go of for one still being made plays on until that one can be heard
        const float fadeStep = sound.fadeStep;
        if (fadeStep < 0.0f && WaitsForItsTrack(sound)) sound.fadeStep = 0.0f;
        const bool going = Run(sound, mono, frames, from, to);
        // Puts back the fade that was held for this block. The sound still counts as fading
        // elsewhere, such as in MakeRoomFor, and the next block decides afresh whether to hold it.
        sound.fadeStep = fadeStep;
        if (going) {
            ++i;
        } else {
            // The next sound moves into place i, so i stays. Erasing keeps the order that Release
            // relies on to find the earliest entry.
            released_.erase(released_.begin() + static_cast<ptrdiff_t>(i));
        }
    }
    mixedFrames_ += static_cast<int64_t>(frames);
}

}  // namespace hs
