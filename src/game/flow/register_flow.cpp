#include "engine/content/component_registry.h"
#include "game/register_areas.h"

namespace hs::game {

void RegisterFlowComponents(ComponentRegistry& registry) { (void)registry; }

}  // namespace hs::game

namespace hs::game {

void CheckFlowContent(Engine& engine, std::vector<std::string>& errors) {
    (void)engine;
    (void)errors;
}

}  // namespace hs::game
