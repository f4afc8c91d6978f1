#pragma once
// Everything the game adds to an engine: its component types and its content checks.
#include <string>
#include <vector>

namespace hs {
class Engine;
class ComponentRegistry;
}  // namespace hs

namespace hs::game {

/// Registers every game component type.
void RegisterGameComponents(ComponentRegistry& registry);

/// The game's own content invariants, one line per problem (run by --validate).
void CheckGameContent(Engine& engine, std::vector<std::string>& errors);

}  // namespace hs::game
