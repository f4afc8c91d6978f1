#pragma once
// What the colliders near a batch of rays looked like when it was cast. A still camera casts
// the same clearance rays frame after frame; with the survey kept, it can ask whether anything
// there changed (PhysicsWorld::SurveyHolds) and keep its answer instead of casting again.
#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/physics/physics_types.h"

namespace hs {

/// The colliders in the box a batch of rays was cast through, as the rays' walks saw them:
/// bounds, placement, layer and trigger flag, to the bit. Filled and read by PhysicsWorld only.
struct RaySurvey {
    struct Seen {
        glm::vec3 lo, hi;
        const void* object;
        std::array<float, 12> placement;  // basis rows, then origin
        int flags, kind, layer;
    };
    bool taken = false;
    glm::vec3 lo{0.0f}, hi{0.0f};  // the box the candidates were gathered in
    uint64_t colliders = 0;        // bodies and characters made by then: a new one may reuse
    bool shortcuts = false;        // an old one's address
    std::vector<Seen> seen;
    std::vector<ColliderRef> refs;     ///< the colliders seen, for the caller's filter
    std::vector<signed char> answers;  ///< the filter's answer for each, -1 where not asked
};

}  // namespace hs
