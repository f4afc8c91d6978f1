/*
 * Adds the audio area's one component type to the caller's registry.
 */
#include "engine/content/component_registry.h"
#include "game/register_areas.h"
#include "game/services/audio_manager.h"

namespace hs::game {

void RegisterAudioComponents(ComponentRegistry& registry) {
    registry.Register<AudioManager>();
}

}  // namespace hs::game
