#pragma once
// Wiring the audio module into an engine: the audio system on a device, the clip loader and the
// AudioSource component type.
#include <string>

namespace hs {

class AudioSystem;
class ComponentRegistry;
class Engine;

/// How InstallAudio picks its output.
struct AudioDesc {
    bool useSdlDevice = false;  ///< open the sound card (falls back to the null device)
    std::string soundFolder;    ///< recipes to synthesize; empty: no clips
    bool synthesize = true;     ///< false: each recipe becomes a short silent clip of its name
};

/// Registers the AudioSource component type.
void RegisterAudioComponents(ComponentRegistry& registry);

/// Adds audio to an engine and, when the content layer is installed, registers the AudioClip
/// asset loader and the AudioSource component type.
AudioSystem& InstallAudio(Engine& engine, const AudioDesc& desc);

}  // namespace hs
