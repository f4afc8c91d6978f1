#include "engine/audio/audio_mixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"

namespace hs {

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

float SoftLimit(float sample) {
    constexpr float kRoom = AudioMixer::kLimiterCeiling - AudioMixer::kLimiterKnee;
    const float magnitude = std::fabs(sample);
    if (magnitude <= AudioMixer::kLimiterKnee) return sample;
    // tanh keeps slope 1 at the knee, so the bend has no corner, and it stays under the ceiling
    const float bent = AudioMixer::kLimiterKnee +
                       kRoom * std::tanh((magnitude - AudioMixer::kLimiterKnee) / kRoom);
    return std::copysign(bent, sample);
}

// ---- voices -------------------------------------------------------------------------------------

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
    const uint32_t generation = voice.generation;
    voice = Voice{.desc = desc, .generation = generation, .alive = true};
    voice.desc.volume = std::clamp(desc.volume, 0.0f, 1.0f);
    return VoiceId{slot + 1, generation};
}

void AudioMixer::DestroyVoice(VoiceId id) {
    Voice* voice = Find(id);
    if (!voice) return;
    voice->alive = false;
    voice->desc = {};
    // a new generation makes every handle to the old voice stale
    ++voice->generation;
    freeSlots_.push_back(id.index1 - 1);
}

bool AudioMixer::IsValid(VoiceId id) const {
    return id.index1 != 0 && id.index1 <= voices_.size() && voices_[id.index1 - 1].alive &&
           voices_[id.index1 - 1].generation == id.generation;
}

int AudioMixer::VoiceCount() const {
    return static_cast<int>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.alive; }));
}

AudioMixer::Voice* AudioMixer::Find(VoiceId id) {
    return const_cast<Voice*>(static_cast<const AudioMixer*>(this)->Find(id));
}

const AudioMixer::Voice* AudioMixer::Find(VoiceId id) const {
    if (IsValid(id)) return &voices_[id.index1 - 1];
    // misuse, not a crash: the caller kept a handle past its voice's life
    LogOnce(warnedStale_, LogLevel::Warn,
            "audio: call on a destroyed or unknown voice ignored (logged once)");
    return nullptr;
}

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

// ---- voice settings and transport ---------------------------------------------------------------

void AudioMixer::SetClip(VoiceId id, ClipRef clip) {
    if (Voice* voice = Find(id)) {
        voice->desc.clip = std::move(clip);
        voice->playing = voice->paused = false;
        voice->position = 0;
    }
}

void AudioMixer::SetLoop(VoiceId id, bool loop) {
    if (Voice* voice = Find(id)) voice->desc.loop = loop;
}

void AudioMixer::SetVolume(VoiceId id, float volume) {
    if (Voice* voice = Find(id)) voice->desc.volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioMixer::SetMute(VoiceId id, bool mute) {
    Voice* voice = Find(id);
    if (!voice || voice->desc.mute == mute) return;
    voice->desc.mute = mute;
    Report(mute ? AudioEventKind::Mute : AudioEventKind::Unmute, id, *voice);
}

void AudioMixer::Play(VoiceId id) {
    Voice* voice = Find(id);
    if (!voice) return;
    // without a clip (or with an empty one) there is nothing to play, as with an empty source
    voice->playing = voice->desc.clip && !voice->desc.clip->samples.empty();
    voice->paused = false;
    voice->position = 0;
    Report(AudioEventKind::Play, id, *voice);
}

void AudioMixer::Pause(VoiceId id) {
    Voice* voice = Find(id);
    if (!voice) return;
    if (voice->playing) {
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
    }
    Report(AudioEventKind::Unpause, id, *voice);
}

void AudioMixer::Stop(VoiceId id) {
    Voice* voice = Find(id);
    if (!voice) return;
    voice->playing = voice->paused = false;
    voice->position = 0;
    Report(AudioEventKind::Stop, id, *voice);
}

void AudioMixer::SetTime(VoiceId id, double seconds) {
    Voice* voice = Find(id);
    if (!voice || !voice->desc.clip) return;
    const double frames = std::max(0.0, seconds) * kAudioSampleRate;
    const size_t length = voice->desc.clip->samples.size();
    voice->position = std::min(static_cast<size_t>(frames), length == 0 ? 0 : length - 1);
}

// ---- queries ------------------------------------------------------------------------------------

const ClipRef& AudioMixer::Clip(VoiceId id) const {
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

double AudioMixer::Time(VoiceId id) const {
    const Voice* voice = Find(id);
    return voice ? static_cast<double>(voice->position) / kAudioSampleRate : 0.0;
}

void AudioMixer::SetMasterVolume(float volume) {
    masterVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

// ---- mixing -------------------------------------------------------------------------------------

void AudioMixer::MixVoice(Voice& voice, std::span<float> mono) {
    const std::vector<float>& samples = voice.desc.clip->samples;
    const float gain = voice.desc.mute ? 0.0f : voice.desc.volume * masterVolume_;
    size_t frame = 0;
    while (frame < mono.size() && voice.playing) {
        const size_t count = std::min(mono.size() - frame, samples.size() - voice.position);
        for (size_t i = 0; i < count; ++i) mono[frame + i] += samples[voice.position + i] * gain;
        frame += count;
        voice.position += count;
        if (voice.position < samples.size()) break;
        voice.position = 0;
        voice.playing = voice.desc.loop;
    }
}

void AudioMixer::Skip(size_t frames) {
    for (Voice& voice : voices_) {
        if (!voice.alive || !voice.playing) continue;
        const size_t length = voice.desc.clip ? voice.desc.clip->samples.size() : 0;
        if (length == 0) {
            voice.playing = false;
            continue;
        }
        size_t end = voice.position + frames;
        if (end < length) {
            voice.position = end;
        } else if (voice.desc.loop) {
            voice.position = end % length;
        } else {
            voice.position = 0;
            voice.playing = false;
        }
    }
    mixedFrames_ += static_cast<int64_t>(frames);
}

void AudioMixer::Mix(std::span<float> out, int channels) {
    assert((channels == 1 || channels == 2) && "the mixer writes mono or stereo");
    assert(out.size() % static_cast<size_t>(channels) == 0 && "out holds whole frames");
    const size_t frames = out.size() / static_cast<size_t>(channels);
    scratch_.assign(frames, 0.0f);
    for (Voice& voice : voices_) {
        if (voice.alive && voice.playing) MixVoice(voice, scratch_);
    }
    for (size_t i = 0; i < frames; ++i) {
        const float sample = SoftLimit(scratch_[i]);
        for (int c = 0; c < channels; ++c) out[i * static_cast<size_t>(channels) + c] = sample;
    }
    mixedFrames_ += static_cast<int64_t>(frames);
}

}  // namespace hs
