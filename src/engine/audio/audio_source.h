#pragma once
// Audio as components: an AudioSource plays clips on one mixer voice; the AudioSystem owns the
// device (SDL, or the recording null device headless) and the clip library.
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/sound_library.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"

namespace hs {

/// The device and clips of one engine (a service and a system).
class AudioSystem final : public EngineSystem {
public:
    /// build makes the clips; with background it runs on a worker thread started after the first
    /// frame (so the loading screen comes up first), else when the clips are first needed.
    AudioSystem(Engine& engine, std::unique_ptr<AudioDevice> device,
                std::function<SoundLibrary()> build, bool background);
    ~AudioSystem() override;
    AudioDevice& Device() { return *device_; }
    /// The recording device when running headless, else nullptr.
    NullAudioDevice* NullDevice() { return dynamic_cast<NullAudioDevice*>(device_.get()); }
    /// The clips; builds them, or waits for the worker, the first time.
    const SoundLibrary& Library() const;
    /// Lets the device keep up with game frames (a silent device moves its voices on).
    void Render() override;

private:
    Engine& engine_;
    std::unique_ptr<AudioDevice> device_;
    void StartBuilding() const;
    mutable std::packaged_task<SoundLibrary()> build_;
    std::shared_future<SoundLibrary> library_;
    mutable std::thread worker_;
    mutable bool started_ = false;
    bool background_ = false;
};

/// Plays clips through one voice of the mixer.
class AudioSource final : public Component {
    HS_COMPONENT(AudioSource)
public:
    AssetRef<AudioClip> clip;  ///< what Play plays
    bool loop = false;
    float volume = 1.0f;
    bool mute = false;
    bool playOnAwake = false;  ///< starts by itself when first enabled (the music source)

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Plays the clip from its start with the current loop and volume.
    void Play();
    void Pause();
    void UnPause();
    void Stop();
    void SetMute(bool muted);
    void SetVolume(float v);
    bool IsPlaying() const;

private:
    void Apply();
    AudioSystem* system_ = nullptr;
    VoiceId voice_;
    bool startedOnce_ = false;
};

}  // namespace hs
