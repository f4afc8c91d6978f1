#pragma once
// What a trigger or collision callback learns about the other side.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/ref.h"

namespace hs {

class Object;
class Component;

/// The other collider of a trigger or collision event.
struct Contact {
    Ref<Object> other;         ///< the other collider's object (may be dead for a leave)
    Ref<Component> collider;   ///< the other collider component
    std::string tag;           ///< the other object's tag at the time of the event
    int layer = 0;             ///< the other object's layer at the time of the event
    glm::vec3 point{0.0f};     ///< a contact point, where known
    float impactSpeed = 0.0f;  ///< relative speed at a collision enter
};

}  // namespace hs
