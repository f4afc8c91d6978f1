/*
 * Creates the physics system, hands its ownership to the engine as a service, and registers the
 * component types physics adds.
 */
#include "engine/physics/physics_setup.h"

#include <memory>

#include "engine/content/component_registry.h"
#include "engine/core/engine.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"

namespace hs {

void RegisterPhysicsComponents(ComponentRegistry& registry) {
    registry.Register<BoxCollider>();
    registry.Register<SphereCollider>();
    registry.Register<CapsuleCollider>();
    registry.Register<CylinderCollider>();
    registry.Register<ConvexCollider>();
    registry.Register<Rigidbody>();
    registry.Register<CharacterController>();
}

PhysicsSystem& InstallPhysics(Engine& engine) {
    auto& system = engine.SetService(std::make_unique<PhysicsSystem>(engine));
    // The engine gets a plain pointer here, while the service above owns the object.
    engine.AddSystem(&system, SystemOrder::Physics);
    // A registry set as a service after this call is not filled.
    if (auto* registry = engine.GetService<ComponentRegistry>())
        RegisterPhysicsComponents(*registry);
    return system;
}

}  // namespace hs
