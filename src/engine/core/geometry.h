#pragma once
// Small geometric types shared by physics, cameras and rendering.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hs {

/// Number of object layers; a layer is an index in [0, kLayerCount).
inline constexpr uint32_t kLayerCount = 32;

/// A ray in world space.
struct Ray {
    glm::vec3 origin{0.0f};                 ///< start point
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  ///< unit direction
};

/// Euler angles in degrees to a rotation, applied z, then x, then y (roll, pitch, yaw): the one
/// convention of transforms, content and animation.
inline glm::quat QuatFromEulerDegrees(glm::vec3 degrees) {
    glm::vec3 r = glm::radians(degrees);
    // Most turns are about one axis (a spinning coin, a swinging door): zero angles are skipped.
    glm::quat q = r.y != 0.0f ? glm::angleAxis(r.y, glm::vec3(0, 1, 0)) : glm::quat(1, 0, 0, 0);
    if (r.x != 0.0f) q = q * glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    if (r.z != 0.0f) q = q * glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return q;
}

}  // namespace hs
