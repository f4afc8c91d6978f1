#pragma once
// Places a UI element's active children one under another, so a hidden one leaves no gap (the
// lose card's buttons, where "continue" shows only after a mid-stage marker).
#include "engine/core/component.h"

namespace hs {

/// Stacks the active children top to bottom by their heights (scale included), every frame
/// before drawing; only their vertical places change.
class StackLayout final : public Component {
    HS_COMPONENT(StackLayout)
public:
    float spacing = 0.0f;  ///< canvas units between neighbours
    bool centred = true;   ///< the stack's middle on this element's pivot; false: from its top

    void Fields(FieldVisitor& v) override;
    /// Places the children (also called each frame).
    void Arrange();
    void LateUpdate() override { Arrange(); }
};

}  // namespace hs
