#include "engine/audio/audio_setup.h"

#include <filesystem>
#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/audio/sdl_audio_device.h"
#include "engine/content/assets.h"
#include "engine/content/component_registry.h"
#include "engine/core/log.h"

namespace hs {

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

void RegisterAudioComponents(ComponentRegistry& registry) {
    registry.Register<AudioSource>();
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
    engine.AddSystem(&system, SystemOrder::Audio);
    if (auto* assets = engine.GetService<Assets>()) {
        AudioSystem* s = &system;
        assets->SetLoader<AudioClip>(
            "sound", [s](const std::string& name) -> Result<AssetRef<AudioClip>> {
                if (!s->Library().Contains(name))
                    return Error{"no recipe content/sounds/" + name + ".json"};
                return AssetRef<AudioClip>(s->Library().Find(name));
            });
    }
    if (auto* registry = engine.GetService<ComponentRegistry>()) RegisterAudioComponents(*registry);
    return system;
}

}  // namespace hs
