#pragma once
// Wiring the physics module into an engine: the physics system and the collider, body and
// character controller component types.
namespace hs {

class ComponentRegistry;
class Engine;
class PhysicsSystem;

/// Registers the colliders, Rigidbody and CharacterController.
void RegisterPhysicsComponents(ComponentRegistry& registry);

/// Adds the physics system to an engine (service and fixed-step system) and, when the content
/// layer is installed, registers the physics component types.
PhysicsSystem& InstallPhysics(Engine& engine);

}  // namespace hs
