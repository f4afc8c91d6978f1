#pragma once
// One registration function per game area; each is defined in its area's folder.
namespace hs {
class ComponentRegistry;
}  // namespace hs

namespace hs::game {

void RegisterFlowComponents(ComponentRegistry& registry);
void RegisterPlayerComponents(ComponentRegistry& registry);
void RegisterLevelComponents(ComponentRegistry& registry);
void RegisterHudComponents(ComponentRegistry& registry);
void RegisterResultScreenComponents(ComponentRegistry& registry);
void RegisterMetaComponents(ComponentRegistry& registry);
void RegisterAudioComponents(ComponentRegistry& registry);
void RegisterPoolComponents(ComponentRegistry& registry);
void RegisterAdsComponents(ComponentRegistry& registry);

}  // namespace hs::game
