#pragma once
// Wiring the animation module into an engine: the tween service, the animator system, the
// Animator component type and the loader of animator controllers.
namespace hs {

class ComponentRegistry;
class Engine;

/// Registers the Animator component type.
void RegisterAnimComponents(ComponentRegistry& registry);

/// Installs the TweenService and the AnimatorSystem as services and systems, and, when the
/// content layer is installed (call InstallContent first), the loader of animator controllers
/// (content/animations/<name>.json) and the Animator component type. Installing twice does nothing.
void InstallAnim(Engine& engine);

}  // namespace hs
