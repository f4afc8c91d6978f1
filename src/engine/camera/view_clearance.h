#pragma once
// How far a camera can stand from the thing it watches before something drawn hides it: the
// free-look camera pulls in to this distance and the first-person eye stays inside it. Solid
// colliders of every kind hide (static, moving, doors); a trigger hides only when it is drawn and
// large (a walk-through door slab), never a coin or an invisible volume.
#include <glm/glm.hpp>
#include <vector>

#include "engine/physics/physics_types.h"
#include "engine/physics/ray_survey.h"

namespace hs {

class Object;
class PhysicsSystem;
class Component;

/// What a clearance query looks through.
struct ClearanceDesc {
    const Object* target = nullptr;  ///< its own colliders (and its children's) never hide it
    uint32_t layerMask = kAllLayers;
    float radius = 0.25f;         ///< half-width of the view kept clear (the near plane's size)
    float margin = 0.2f;          ///< gap left in front of a hiding surface
    float minTriggerSize = 1.0f;  ///< a drawn trigger this big in two directions hides
};

/// True when this collider's object hides what lies behind it from the camera.
bool HidesView(const Component* collider, const ClearanceDesc& desc);

/// A camera's last clearance and what its rays met: asked again for the same line while the
/// colliders near it stand as they stood and hide as they hid, the answer is the same.
struct ClearanceMemo {
    bool kept = false;
    glm::vec3 from{0.0f}, to{0.0f};
    ClearanceDesc desc;
    float clear = 0.0f;
    RaySurvey survey;  // with what HidesView said of the colliders the rays reached
    std::vector<const Component*> owners;  // scratch
};

/// Distance from `from` toward `to` (at most their distance) that the view can take with nothing
/// that hides in between, margin included; 0 when `from` itself sits inside something that hides.
/// A memo lets a still camera skip the casts (see ClearanceMemo).
float ClearDistance(const PhysicsSystem& physics, glm::vec3 from, glm::vec3 to,
                    const ClearanceDesc& desc, ClearanceMemo* memo = nullptr);

}  // namespace hs
