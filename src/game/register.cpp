#include "game/register.h"

#include "engine/content/component_registry.h"
#include "game/register_areas.h"

namespace hs::game {

void RegisterGameComponents(ComponentRegistry& registry) {
    RegisterFlowComponents(registry);
    RegisterPlayerComponents(registry);
    RegisterLevelComponents(registry);
    RegisterHudComponents(registry);
    RegisterResultScreenComponents(registry);
    RegisterMetaComponents(registry);
    RegisterAudioComponents(registry);
    RegisterPoolComponents(registry);
    RegisterAdsComponents(registry);
}

void CheckGameContent(Engine& engine, std::vector<std::string>& errors) {
    CheckFlowContent(engine, errors);
}

}  // namespace hs::game
