#pragma once
// Drag-to-look: feeds drag movement to the free-look camera's orbit and turns the first-person
// camera.
#include <glm/glm.hpp>

#include "engine/ui/controls.h"
#include "game/game_types.h"

namespace hs::game {

/// Turns the cameras from pointer drags on the look area.
class ControlCamera : public Component, public UiDragListener {
    HS_COMPONENT(ControlCamera)

    /// The drag captured at drag start, refreshed by every drag movement.
    DragSample eventDataDrag;
    /// Accumulated pitch of the first-person view, degrees.
    float xRotation = 0.0f;
    /// Accumulated yaw of the first-person view, degrees.
    float yRotation = 0.0f;
    /// Upper pitch limit, degrees.
    float maxLookXNormal = 0.0f;
    /// Lower pitch limit, degrees.
    float minLookXNormal = 0.0f;

    /// Drag start: captures the drag.
    void OnBeginDrag(const PointerEventData& eventData) override;
    /// Drag movement: first-person turning.
    void OnDrag(const PointerEventData& eventData) override;
    /// Drag end: stops feeding the orbit.
    void OnEndDrag(const PointerEventData& eventData) override;
    /// Looking starts with the first movement.
    bool UseDragThreshold() const override { return false; }

    /// Feeds the free-look orbit inputs.
    void Update() override;
    void Fields(FieldVisitor& v) override;

private:
    bool isRotate = false;
    bool hasDrag = false;       // no drag captured yet
    glm::vec2 movement{0.0f};   // drag movement since the last Update, up positive
    bool stickLooking = false;  // the game-pad's right stick fed the orbit last frame
    // Turns the first-person view by a movement in screen pixels (up positive).
    void TurnFirstPerson(glm::vec2 d);
    // The right stick looks around like a drag of kStickPixelsPerSecond at full tilt.
    void StickLook();
};

}  // namespace hs::game
