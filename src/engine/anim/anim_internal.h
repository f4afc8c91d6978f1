#pragma once
// Helpers shared by the tween service and the animator; not part of the public API.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/geometry.h"

namespace hs {

/// Euler angles as read back (0..360) with rounding noise just under 360 folded to just under 0,
/// so a whole-difference turn about z does not also spin x and y by a full turn.
inline glm::vec3 CleanEuler(glm::vec3 degrees) {
    for (int i = 0; i < 3; ++i)
        if (degrees[i] > 360.0f - 1e-3f) degrees[i] -= 360.0f;
    return degrees;
}

}  // namespace hs
