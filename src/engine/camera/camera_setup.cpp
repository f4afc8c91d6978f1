/*
 * Adds the camera system to the engine as a service and schedules it at the Cameras step; the
 * component types are registered only if a ComponentRegistry service already exists, so content
 * has to be installed before this runs.
 */
#include "engine/camera/camera_setup.h"

#include <memory>

#include "engine/camera/camera.h"
#include "engine/camera/virtual_cameras.h"
#include "engine/content/component_registry.h"
#include "engine/core/engine.h"

namespace hs {

void RegisterCameraComponents(ComponentRegistry& registry) {
    registry.Register<Camera>();
    registry.Register<CameraBrain>();
    registry.Register<FreeLookCamera>();
    registry.Register<FirstPersonCamera>();
}

CameraSystem& InstallCameras(Engine& engine) {
    auto& system = engine.SetService(std::make_unique<CameraSystem>(engine));
    engine.AddSystem(&system, SystemOrder::Cameras);
    if (auto* registry = engine.GetService<ComponentRegistry>())
        RegisterCameraComponents(*registry);
    return system;
}

}  // namespace hs
