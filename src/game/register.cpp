#include "game/register.h"

#include "engine/content/component_registry.h"

namespace hs::game {

void RegisterGameComponents(ComponentRegistry& registry) { (void)registry; }

void CheckGameContent(Engine& engine, std::vector<std::string>& errors) {
    (void)engine;
    (void)errors;
}

}  // namespace hs::game
