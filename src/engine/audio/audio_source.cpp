/*
 * Builds the clip library once, on a worker or on the calling thread, and turns component calls
 * into calls on a single mixer voice. Awake looks up the audio service and creates the voice that
 * the later calls act on; without the service they leave the mixer alone. Every mixer call goes
 * through the device's Access.
 */
#include "engine/audio/audio_source.h"

#include <filesystem>

#include "engine/audio/sdl_audio_device.h"
#include "engine/content/assets.h"
#include "engine/core/log.h"
#include "engine/core/tasks.h"

namespace hs {

AudioSystem::AudioSystem(Engine& engine, std::unique_ptr<AudioDevice> device,
                         std::function<SoundLibrary()> build, bool background)
    : engine_(engine),
      device_(std::move(device)),
      build_(std::move(build)),
      library_(build_.get_future().share()),
      background_(background) {}

// The future was taken in the constructor, so build_ can be moved to the worker here. started_ is
// a plain flag, so calls must not overlap.
void AudioSystem::StartBuilding() const {
    if (started_) return;
    started_ = true;
    if (background_)
        worker_ = StartWorker(std::move(build_));
    else
        build_();
}

const SoundLibrary& AudioSystem::Library() const {
    StartBuilding();
    return library_.get();
}

// The join waits for a build still running, so destruction can last as long as the build.
AudioSystem::~AudioSystem() {
    engine_.RemoveSystem(this);
    if (worker_.joinable()) worker_.join();
}

void AudioSystem::Render() {
    // Synthesis would compete with the first frame for the cores: it starts once that is drawn.
    if (background_ && !started_) StartBuilding();
    device_->Update(engine_.GetClock().UnscaledDeltaTime());
}

// --- sources --------------------------------------------------------------------------------

void AudioSource::Fields(FieldVisitor& v) {
    v("clip", clip);
    v("loop", loop);
    v("volume", volume);
    v("mute", mute);
    v("playOnAwake", playOnAwake);
}

void AudioSource::Awake() {
    system_ = GetEngine().GetService<AudioSystem>();
    if (!system_) return;
    voice_ = system_->Device().Access()->CreateVoice(
        {.name = GetObject().name, .clip = clip, .loop = loop, .volume = volume, .mute = mute});
}

// startedOnce_ stays set, so disabling and enabling again does not restart the sound.
void AudioSource::OnEnable() {
    if (playOnAwake && !startedOnce_) {
        startedOnce_ = true;
        Play();
    }
}

void AudioSource::OnDisable() {
    if (system_) system_->Device().Access()->Stop(voice_);
}

void AudioSource::OnDestroy() {
    if (system_) system_->Device().Access()->DestroyVoice(voice_);
}

// Needs a non-null system_, which Play checks. SetClip stops the voice even when the clip is
// unchanged.
void AudioSource::Apply() {
    auto mixer = system_->Device().Access();
    mixer->SetClip(voice_, clip);
    mixer->SetLoop(voice_, loop);
    mixer->SetVolume(voice_, volume);
    mixer->SetMute(voice_, mute);
}

void AudioSource::Play() {
    if (!system_) return;
    Apply();
    system_->Device().Access()->Play(voice_);
}

void AudioSource::Pause() {
    if (system_) system_->Device().Access()->Pause(voice_);
}
void AudioSource::UnPause() {
    if (system_) system_->Device().Access()->Unpause(voice_);
}
void AudioSource::Stop() {
    if (system_) system_->Device().Access()->Stop(voice_);
}
void AudioSource::SetMute(bool muted) {
    mute = muted;
    if (system_) system_->Device().Access()->SetMute(voice_, muted);
}
// The field keeps the raw value while the mixer clamps its own: 1.5 stays 1.5 here but plays at 1.
void AudioSource::SetVolume(float v) {
    volume = v;
    if (system_) system_->Device().Access()->SetVolume(voice_, v);
}
bool AudioSource::IsPlaying() const {
    return system_ && system_->Device().Access()->IsPlaying(voice_);
}

}  // namespace hs
