#pragma once
// Small geometric types shared by physics, cameras and rendering.
#include <glm/glm.hpp>

#include <cstdint>

namespace hs {

/// Number of object layers; a layer is an index in [0, kLayerCount).
inline constexpr uint32_t kLayerCount = 32;

/// A ray in world space.
struct Ray {
    glm::vec3 origin{0.0f};                 ///< start point
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  ///< unit direction
};

}  // namespace hs
