#pragma once
// Helpers shared by the tween service and the animator; not part of the public API.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace hs {

/// Euler degrees to a rotation, in the convention Object uses (applied z, then x, then y).
inline glm::quat QuatFromEulerDegrees(glm::vec3 degrees) {
    glm::vec3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

/// Euler angles as read back (0..360) with rounding noise just under 360 folded to just under 0,
/// so a whole-difference turn about z does not also spin x and y by a full turn.
inline glm::vec3 CleanEuler(glm::vec3 degrees) {
    for (int i = 0; i < 3; ++i)
        if (degrees[i] > 360.0f - 1e-3f) degrees[i] -= 360.0f;
    return degrees;
}

}  // namespace hs
