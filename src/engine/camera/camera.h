#pragma once
// The rendering camera and the screen it draws to. The camera looks along its object's +Z;
// Y is up and X is right, as in the rest of the world.
#include <array>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/geometry.h"

namespace hs {

/// The size of the screen in pixels (the window's drawable, or a fixed size headless).
struct Screen {
    int width = 1920;
    int height = 1080;
    float Aspect() const { return height > 0 ? float(width) / float(height) : 1.0f; }
};

/// What the world is seen through.
class Camera final : public Component {
    HS_COMPONENT(Camera)
public:
    float fieldOfView = 60.0f;  ///< vertical, degrees
    float nearClip = 0.1f;
    float farClip = 500.0f;
    glm::vec4 clearColor{0.53f, 0.78f, 0.95f, 1.0f};
    bool isMain = true;  ///< the camera the game draws and picks with
    /// Per-layer cull distances; 0 means the far clip plane.
    std::array<float, 32> layerCullDistances{};

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;
    /// A ray from the camera through a screen point (pixels, origin top-left).
    Ray ScreenPointToRay(glm::vec2 screenPoint, const Screen& screen) const;
    /// A world point in screen pixels (origin top-left) and its depth; z < 0 when behind.
    glm::vec3 WorldToScreenPoint(glm::vec3 world, const Screen& screen) const;
};

/// What the live virtual camera watches: drawn things between the camera and the point are
/// drawn see-through; the object's own meshes never are.
struct ViewSubject {
    Ref<Object> object;
    glm::vec3 point{0.0f};
};

/// Keeps the screen size and the main camera of an engine.
class CameraSystem final : public EngineSystem {
public:
    explicit CameraSystem(Engine& engine);
    ~CameraSystem() override;
    Screen screen;
    /// Set by the camera brain each frame; empty when the live camera watches nothing.
    std::optional<ViewSubject> subject;
    /// The main camera, or nullptr.
    Camera* Main() const { return main_.Get(); }
    void SetMain(Camera* camera) { main_ = Ref<Camera>(camera); }
    void LateFrame(float dt) override;
    /// Virtual cameras and brains join while they exist (no scene walk per frame).
    void Add(class VirtualCamera* c) { cameras_.push_back(c); }
    void Remove(class VirtualCamera* c) { std::erase(cameras_, c); }
    void Add(class CameraBrain* b) { brains_.push_back(b); }
    void Remove(class CameraBrain* b) { std::erase(brains_, b); }
    const std::vector<class VirtualCamera*>& VirtualCameras() const { return cameras_; }

private:
    Engine& engine_;
    Ref<Camera> main_;
    std::vector<class VirtualCamera*> cameras_;
    std::vector<class CameraBrain*> brains_;
};

}  // namespace hs
