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

namespace {

SoundLibrary BuildLibrary(const AudioDesc& desc) {
    SoundLibrary library;
    if (desc.soundFolder.empty()) return library;
    if (!desc.synthesize) {
        // Tests only need the names (the recording device asserts by name), not the sound.
        std::error_code ec;
        for (auto& entry : std::filesystem::directory_iterator(desc.soundFolder, ec))
            if (entry.path().extension() == ".json")
                library.Add(
                    AudioClip(entry.path().stem().string(), std::vector<float>(2400, 0.0f)));
        return library;
    }
    auto loaded = SoundLibrary::LoadFolder(desc.soundFolder);
    if (loaded) return std::move(loaded).value();
    LogError("sounds: {}", loaded.error());
    return library;
}

}  // namespace

AudioSystem::~AudioSystem() {
    engine_.RemoveSystem(this);
    if (worker_.joinable()) worker_.join();
}

void AudioSystem::Render() {
    // Synthesis would compete with the first frame for the cores: it starts once that is drawn.
    if (background_ && !started_) StartBuilding();
    device_->Update(engine_.GetClock().UnscaledDeltaTime());
}

AudioSystem& InstallAudio(Engine& engine, const AudioDesc& desc) {
    // Synthesizing every clip takes a few hundred milliseconds: do it beside the loading screen.
    std::function<SoundLibrary()> build = [desc] { return BuildLibrary(desc); };
    std::unique_ptr<AudioDevice> device;
    if (desc.useSdlDevice) {
        // Opening the sound card takes up to a tenth of a second: it happens beside the first
        // frame, and plays wait for it (a device that never opens reports it in Render).
        auto sdl = SdlAudioDevice::OpenInBackground({});
        if (sdl)
            device = std::move(sdl).value();
        else
            LogWarn("no sound device ({}); playing silently", sdl.error());
    }
    if (!device) device = std::make_unique<NullAudioDevice>();
    auto& system = engine.SetService(std::make_unique<AudioSystem>(
        engine, std::move(device), std::move(build), desc.synthesize));
    engine.AddSystem(&system, 90);
    if (auto* assets = engine.GetService<Assets>()) {
        AudioSystem* s = &system;
        assets->SetLoader<AudioClip>(
            "sound", [s](const std::string& name) -> Result<AssetRef<AudioClip>> {
                if (!s->Library().Contains(name))
                    return Error{"no recipe content/sounds/" + name + ".json"};
                return AssetRef<AudioClip>(s->Library().Find(name));
            });
    }
    return system;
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
void AudioSource::SetVolume(float v) {
    volume = v;
    if (system_) system_->Device().Access()->SetVolume(voice_, v);
}
bool AudioSource::IsPlaying() const {
    return system_ && system_->Device().Access()->IsPlaying(voice_);
}

}  // namespace hs
