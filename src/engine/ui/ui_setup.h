#pragma once
// Wiring the UI module into an engine: the UI system and the UI component types.
namespace hs {

class ComponentRegistry;
class Engine;
class UiSystem;

/// Registers every UI component type with the content registry.
void RegisterUiComponents(ComponentRegistry& registry);

/// Installs the UI system as a service and a LateFrame system (once; later calls return it)
/// and, when the content layer is installed, registers the UI component types.
UiSystem& InstallUi(Engine& engine);

}  // namespace hs
