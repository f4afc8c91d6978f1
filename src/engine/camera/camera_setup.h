#pragma once
// Wiring the camera module into an engine: the camera system and the camera component types.
namespace hs {

class CameraSystem;
class ComponentRegistry;
class Engine;

/// Registers Camera, CameraBrain, FreeLookCamera and FirstPersonCamera.
void RegisterCameraComponents(ComponentRegistry& registry);

/// Adds the camera system (virtual cameras and the brain run in its LateFrame) and, when the
/// content layer is installed, registers the camera component types.
CameraSystem& InstallCameras(Engine& engine);

}  // namespace hs
