#pragma once
// A vertical list longer than its window: dragging anywhere over this element (the viewport)
// moves its content up and down, from its rest place (the top of the list) until its lowest
// child's bottom meets the viewport's bottom edge. A RectMask on the viewport clips what scrolls
// out.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/controls.h"

namespace hs {

class RectTransform;

class DragScroll final : public Component, public UiDragListener {
    HS_COMPONENT(DragScroll)
public:
    Ref<RectTransform> content;  ///< a child of this element; its place at wake is the top

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnDrag(const PointerEventData& e) override;

    /// How far the content is scrolled from its rest (top) place, canvas units.
    float Offset() const;
    /// The furthest it can scroll: the part of the children below the viewport at rest.
    /// Measured on the canvas (rotation and scale of the list are not taken into account).
    float MaxScroll() const;
    /// Scrolls to an offset, clamped to 0..MaxScroll.
    void ScrollTo(float offset);

private:
    float restY_ = 0.0f;
};

}  // namespace hs
