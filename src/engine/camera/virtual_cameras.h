#pragma once
// Virtual cameras: they compute where the real camera should be; the CameraBrain on the main
// camera follows the live one and blends between them. The live camera is the active virtual
// camera with the highest priority; when it is disabled the brain holds its last pose (the game
// disables the free-look camera to freeze the view during a win or a death).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"

namespace hs {

/// A camera pose.
struct CameraPose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1, 0, 0, 0};
};

/// Base of virtual cameras.
class VirtualCamera : public Component {
public:
    float priority = 10.0f;
    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;
    /// Advances by dt and returns the wanted pose.
    virtual CameraPose UpdatePose(float dt) = 0;
};

/// A third-person camera orbiting its target on three rings (top, middle, bottom).
class FreeLookCamera final : public VirtualCamera {
    HS_COMPONENT(FreeLookCamera)
public:
    Ref<Object> follow;       ///< the object it orbits
    Ref<Object> lookAt;       ///< the object it looks at
    float xAxisValue = 0.0f;  ///< yaw around the target, degrees
    float yAxisValue = 0.5f;  ///< 0 = bottom ring, 1 = top ring
    float xAxisInput = 0.0f;  ///< orbit inputs fed each frame (drag, stick)
    float yAxisInput = 0.0f;
    float xMaxSpeed = 300.0f;  ///< degrees per second per unit of input
    float yMaxSpeed = 2.0f;    ///< rings per second per unit of input
    bool invertY = false;
    glm::vec2 topRig{4.5f, 1.5f};  ///< (height, radius) of each ring around the target
    glm::vec2 middleRig{2.2f, 5.0f};
    glm::vec2 bottomRig{0.4f, 3.0f};
    glm::vec3 lookAtOffset{0, 1.2f, 0};
    int collideMask = -1;  ///< layers that pull the camera in front of them
    float minDistance = 0.6f;
    float positionDamping = 12.0f;  ///< how fast it catches up (per second; 0 = at once)

    void Fields(FieldVisitor& v) override;
    CameraPose UpdatePose(float dt) override;

private:
    glm::vec3 smoothed_{0.0f};
    bool hasSmoothed_ = false;
};

/// A camera at the target's eyes; its own object's rotation is the view direction.
class FirstPersonCamera final : public VirtualCamera {
    HS_COMPONENT(FirstPersonCamera)
public:
    Ref<Object> follow;
    glm::vec3 offset{0, 1.6f, 0};  ///< eye point above the target's origin
    void Fields(FieldVisitor& v) override;
    CameraPose UpdatePose(float dt) override;
};

/// Moves the main camera to the live virtual camera, blending when the live one changes.
class CameraBrain final : public Component {
    HS_COMPONENT(CameraBrain)
public:
    float defaultBlendTime = 1.0f;  ///< seconds; 0 cuts at once
    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDestroy() override;
    /// Runs after LateUpdate (from the camera system).
    void Step(float dt);
    /// The live virtual camera, or nullptr.
    VirtualCamera* Live() const { return live_.Get(); }
    bool IsBlending() const { return blendTime_ < blendDuration_; }

private:
    Ref<VirtualCamera> live_;
    CameraPose from_;
    float blendTime_ = 0.0f;
    float blendDuration_ = 0.0f;
};

}  // namespace hs
