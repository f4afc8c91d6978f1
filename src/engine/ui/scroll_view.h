#pragma once
// A vertical list longer than its place on screen (the shop's cards): the content moves inside
// the view's rectangle, which a RectMask on the same object clips.
#include "engine/core/component.h"
#include "engine/ui/controls.h"

namespace hs {

class RectTransform;

/// Scrolls `content` up and down inside this element: a drag moves it with the pointer (a press
/// that turns into a drag does not click the button under it), the mouse wheel and a pad's left
/// stick or d-pad scroll it. The range is the extent of the content's active children plus
/// `margin`; content that fits does not move. Opening shows the top of the list.
class ScrollView final : public Component, public UiDragListener {
    HS_COMPONENT(ScrollView)
public:
    Ref<RectTransform> content;
    float wheelStep = 160.0f;  ///< canvas units per wheel notch
    float padSpeed = 1400.0f;  ///< canvas units per second at full deflection
    float margin = 20.0f;      ///< kept free above the first and below the last child

    void Fields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override { toTop_ = true; }
    void LateUpdate() override;
    void OnDrag(const PointerEventData& e) override;

    /// How far the content is moved up from where it was authored, canvas units.
    float Offset() const { return offset_; }
    /// Moves the content (clamped to the range at the next layout).
    void SetOffset(float offset) { offset_ = offset; }
    /// The offsets the content may take: [top, bottom]; equal when it fits.
    glm::vec2 Range() const;

private:
    void Apply();
    float offset_ = 0.0f;
    float authoredY_ = 0.0f;
    bool toTop_ = true;
};

}  // namespace hs
