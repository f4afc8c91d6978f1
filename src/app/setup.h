#pragma once
// Installs the engine modules and the game into an engine.
namespace hs {
class Engine;
}

namespace hs::app {
/// Asset loaders and component types, without devices: enough to build every content file.
void InstallForValidation(Engine& engine);
}  // namespace hs::app
