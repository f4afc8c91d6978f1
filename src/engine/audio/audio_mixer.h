#pragma once
// Voices (the game's audio sources) and the mix of all playing voices into an output buffer.
// Single-threaded by itself: a device that mixes on its own thread locks around every call (see
// AudioDevice::Access).
//
// A voice behaves like the game's sources expect:
//   call            | playing | paused | position
//   Play()          | yes     | no     | 0 (always from the start, replacing what played)
//   Pause()         | no      | yes    | kept        (only while playing)
//   Unpause()       | yes     | no     | kept        (only while paused)
//   Stop()          | no      | no     | 0
//   SetClip(c)      | no      | no     | 0           (a new clip waits for Play)
//   end, no loop    | no      | no     | 0
//   end, loop       | yes     | no     | wraps to 0
// Mute only silences: a muted voice keeps playing and advancing.
//
// What is heard when a voice lets go of a sound (so that nothing ever cuts with a click):
//   Pause, Stop, SetClip, Destroy, and Play over a loop   the sound fades out over kFadeFrames
//   Play over a one-shot                                  the one-shot rings out to its end
//                                                         (a Stop fades it too)
//   Unpause                                               fades back in over kFadeFrames
//   Play of a track still being made (a deferred clip,    the old track plays on until then
//   or a streamed one's first piece)
// Sounds let go of keep sounding beside the voice (up to a clip's ClipPlayback::maxVoices copies
// over all voices: the oldest copy fades out for a new one). Each play of a clip with jitter is
// detuned and delayed a little, from a seeded sequence, so runs stay reproducible. Music voices
// are turned down by kDuckDb while a jingle sounds. The sum passes through the MasterBus.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/master_bus.h"

namespace hs {

/// Generation-checked handle to a voice; a handle to a destroyed voice tests invalid.
struct VoiceId {
    /// Slot index plus one, so that zero means "no voice".
    uint32_t index1 = 0;
    /// Generation of the slot when the handle was made.
    uint32_t generation = 0;

    /// True for a handle that was ever made (it may still be stale).
    explicit operator bool() const { return index1 != 0; }
    /// Handles compare by slot and generation.
    bool operator==(const VoiceId&) const = default;
};

/// Creation settings of a voice.
struct VoiceDesc {
    /// Name for logs and recordings, e.g. the source's field name "audioGame".
    std::string name;
    /// Clip to play; none plays silence.
    ClipRef clip;
    /// Whether playback wraps at the clip's end.
    bool loop = false;
    /// Gain, clamped to 0..1.
    float volume = 1.0f;
    /// Silenced while still advancing.
    bool mute = false;
};

/// What a caller did to a voice, reported to the event listener (the null device records these).
enum class AudioEventKind { Play, Pause, Unpause, Stop, Mute, Unmute };

/// One reported call on a voice, with the voice's settings at that moment.
struct AudioEvent {
    /// What was done.
    AudioEventKind kind = AudioEventKind::Play;
    /// The voice it was done to.
    VoiceId voice;
    /// The voice's name.
    std::string voiceName;
    /// Name of the voice's clip, empty for none.
    std::string clipName;
    /// The voice's loop flag.
    bool loop = false;
    /// The voice's volume.
    float volume = 1.0f;
    /// Mixer stream time in seconds when it happened.
    double time = 0.0;
};

/// Returns a readable name of an event kind ("Play", "Pause", ...).
const char* ToString(AudioEventKind kind);

/// Owns the voices and mixes them.
class AudioMixer {
public:
    /// Length of every fade: 8 ms.
    static constexpr size_t kFadeFrames = kAudioSampleRate * 8 / 1000;
    /// How far music is turned down while a jingle sounds.
    static constexpr float kDuckDb = -4.5f;
    /// Most sounds let go of that may still sound at once; the oldest fades out beyond.
    static constexpr size_t kMaxReleased = 24;

    /// A mixer with the given master bus; `seed` starts the jitter sequence.
    explicit AudioMixer(const MasterBusDesc& bus = {}, uint32_t seed = 1);

    /// Makes a stopped voice.
    VoiceId CreateVoice(const VoiceDesc& desc = {});
    /// Removes a voice (what it played fades out); its handles become invalid. A stale handle
    /// is ignored.
    void DestroyVoice(VoiceId voice);
    /// True when the handle refers to a live voice.
    bool IsValid(VoiceId voice) const;
    /// Number of live voices.
    int VoiceCount() const;

    /// Sets the clip; stops the voice so that the next Play starts the new clip from the start.
    void SetClip(VoiceId voice, ClipRef clip);
    /// Sets whether playback wraps at the clip's end.
    void SetLoop(VoiceId voice, bool loop);
    /// Sets the gain, clamped to 0..1.
    void SetVolume(VoiceId voice, float volume);
    /// Silences or unsilences the voice without pausing it.
    void SetMute(VoiceId voice, bool mute);
    /// Plays the clip from its beginning, replacing whatever the voice was playing.
    void Play(VoiceId voice);
    /// Holds a playing voice at its position.
    void Pause(VoiceId voice);
    /// Continues a paused voice from where it was held.
    void Unpause(VoiceId voice);
    /// Stops and rewinds to the start.
    void Stop(VoiceId voice);
    /// Moves the play position, in seconds, clamped to the clip.
    void SetTime(VoiceId voice, double seconds);

    /// The voice's clip, or none.
    const ClipRef& Clip(VoiceId voice) const;
    /// The voice's loop flag.
    bool Loop(VoiceId voice) const;
    /// The voice's gain.
    float Volume(VoiceId voice) const;
    /// Whether the voice is muted.
    bool IsMuted(VoiceId voice) const;
    /// True while the voice plays (muted voices count as playing, paused ones do not).
    bool IsPlaying(VoiceId voice) const;
    /// True while the voice is paused.
    bool IsPaused(VoiceId voice) const;
    /// Play position in seconds.
    double Time(VoiceId voice) const;
    /// Sounds let go of that are still sounding (ringing out or fading).
    size_t ReleasedCount() const { return released_.size(); }

    /// Gain applied to the whole mix, clamped to 0..1.
    void SetMasterVolume(float volume);
    /// Gain applied to the whole mix.
    float MasterVolume() const { return masterVolume_; }
    /// The master bus (for its figures).
    const MasterBus& Bus() const { return bus_; }

    /// Mixes all playing voices into `out` (interleaved frames of `channels`, 1 or 2), overwriting
    /// it, and advances the voices and the stream time by out.size() / channels frames.
    void Mix(std::span<float> out, int channels);
    /// Moves every playing voice on by frames as Mix would, without producing samples (a device
    /// nobody listens to: headless runs).
    void Skip(size_t frames);
    /// Seconds of audio mixed so far.
    double StreamTime() const { return static_cast<double>(mixedFrames_) / kAudioSampleRate; }

    /// An offline mix (tests, tools) waits for a streamed track's samples where the device's mix
    /// lets the sound wait silent until its worker has made them.
    void SetWaitForStreams(bool wait) { waitForStreams_ = wait; }

    /// Receives every Play, Pause, Unpause, Stop and mute change; empty to stop listening.
    void SetEventListener(std::function<void(const AudioEvent&)> listener);

private:
    // One sound in progress: a voice's own, or one it let go of.
    struct Sound {
        ClipRef clip;
        DeferredSamples::Samples deferred;  // a deferred clip's samples, once ready
        double position = 0.0;
        double step = 1.0;  // 1 plays at the clip's pitch
        size_t delay = 0;   // frames of silence before it starts
        bool loop = false;
        float fade = 1.0f;
        float fadeStep = 0.0f;  // per frame; below 0 fades out and ends at 0
        uint64_t serial = 0;    // start order, for taking the oldest copy
        uint32_t owner = 0;     // slot index + 1 of a released sound's voice
        uint32_t ownerGeneration = 0;
        float volume = 1.0f;                // a released sound keeps the volume it had
        std::shared_ptr<TrackPlay> stream;  // a streamed clip's play, once it started
        uint64_t lap = 0;                   // wraps of a streamed play since its start
        bool heard = false;                 // a streamed play has sounded
    };
    struct Voice {
        VoiceDesc desc;
        uint32_t generation = 1;
        bool alive = false;
        bool playing = false;
        bool paused = false;
        Sound sound;
    };
    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;
    void Report(AudioEventKind kind, VoiceId id, const Voice& voice);
    void Release(VoiceId id, Voice& voice, bool fade);
    void MakeRoomFor(const ClipRef& clip);
    void Jitter(Sound& sound);
    float MusicGain(size_t frames);
    bool WaitsForItsTrack(const Sound& released) const;
    // Adds the sound into out (or only moves it when out is empty), its gain ramping from
    // gainFrom to gainTo over the frames; false once it has ended.
    bool Run(Sound& sound, std::span<float> out, size_t frames, float gainFrom, float gainTo);
    bool RunStreamed(Sound& sound, std::span<float> out, size_t frames, float gainFrom,
                     float gainTo);
    template <class Samples>
    static bool RunOn(Sound& sound, Samples samples, size_t n, std::span<float> out, size_t frames,
                      float gainFrom, float gainTo);
    // Sums the voices into mono (or only moves them when mono is empty).
    void Sum(std::span<float> mono, size_t frames);

    std::vector<Voice> voices_;
    std::vector<uint32_t> freeSlots_;
    std::vector<Sound> released_;
    std::vector<float> scratch_;
    std::function<void(const AudioEvent&)> listener_;
    MasterBus bus_;
    float masterVolume_ = 1.0f;
    float duck_ = 1.0f;
    uint32_t jitterState_;
    uint64_t serial_ = 0;
    int64_t mixedFrames_ = 0;
    mutable bool warnedStale_ = false;
    bool waitForStreams_ = false;
};

}  // namespace hs
