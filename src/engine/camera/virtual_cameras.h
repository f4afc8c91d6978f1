#pragma once
// Virtual cameras: they compute where the real camera should be; the CameraBrain on the main
// camera follows the live one and blends between them. The live camera is the active virtual
// camera with the highest priority; when it is disabled the brain holds its last pose (the game
// disables the free-look camera to freeze the view during a win or a death).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera/camera.h"
#include "engine/camera/view_clearance.h"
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
    /// While disabled but live: the pose to show instead of the held one (default: held).
    virtual CameraPose HoldPose(float /*dt*/, CameraPose held) { return held; }
    /// What it watches (see-through in front of it), or nothing.
    virtual std::optional<ViewSubject> Subject() const { return std::nullopt; }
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
    float viewRadius = 0.25f;       ///< half-width of the view kept clear of walls
    float minTriggerSize = 1.0f;    ///< a drawn trigger this big in two directions hides too
    float pullOutSpeed = 3.0f;      ///< metres per second back out once a wall is gone
    /// The camera stays at or above this height (the game keeps it at the ground it left, so a
    /// fall never takes the view under the course).
    float minHeight = -1.0e6f;

    void Fields(FieldVisitor& v) override;
    CameraPose UpdatePose(float dt) override;
    /// A held view stays put while it shows the target; when something hides it or it is too
    /// close to read (a win right behind a door), it swings to the nearest clear place on the
    /// middle ring.
    CameraPose HoldPose(float dt, CameraPose held) override;
    /// The point looked at (the target's focus), or the camera's own position without a target.
    glm::vec3 Focus() const;
    std::optional<ViewSubject> Subject() const override;

private:
    glm::vec3 smoothed_{0.0f};
    bool hasSmoothed_ = false;
    float pulled_ = 0.0f;  // distance the walls allow, easing back out
    bool hasPulled_ = false;
    mutable ClearanceMemo clearance_;  // a still view asks the same line frame after frame
    // How far toward `to` the view from the focus is clear.
    float Clear(glm::vec3 focus, glm::vec3 to) const;
    // The distance the camera may take given the clear distance.
    float Allowed(float clear, float dist) const;
};

/// A camera at the target's eyes; its own object's rotation is the view direction.
class FirstPersonCamera final : public VirtualCamera {
    HS_COMPONENT(FirstPersonCamera)
public:
    Ref<Object> follow;
    glm::vec3 offset{0, 1.6f, 0};  ///< eye point above the target's origin
    int collideMask = -1;          ///< layers a low ceiling or wall pulls the eye down from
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
