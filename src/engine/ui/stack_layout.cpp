#include "engine/ui/stack_layout.h"

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace hs {

namespace {

// The stacked children: active, with a rectangle.
RectTransform* Item(const Object& o, size_t i) {
    Object* child = o.Child(i);
    return child->ActiveSelf() ? child->GetComponent<RectTransform>() : nullptr;
}

// A child's height (scale included) in the stack's frame: what its own Size would find by
// working out the stack's frame again.
float Height(const RectTransform& rt, const UiFrame& stack, const Canvas* canvas) {
    float size;
    if (canvas) {
        UiFrame f = ChildFrame(stack, rt.GetObject(), canvas);
        size = f.max.y - f.min.y;
    } else {
        size = rt.Size().y;  // not under a canvas: a canvas on the child itself would lay it out
    }
    return size * rt.GetObject().LocalScale().y;
}

}  // namespace

void StackLayout::Fields(FieldVisitor& v) {
    v("spacing", spacing);
    v("centred", centred);
}

void StackLayout::Arrange() {
    const auto* self = GetComponent<RectTransform>();
    if (!self) return;
    const Object& o = GetObject();
    // Every child's frame comes from this one; placing a child changes neither.
    const Canvas* canvas = nullptr;
    UiFrame own = ComputeFrame(o, &canvas);
    float total = 0.0f;
    int count = 0;
    for (size_t i = 0; i < o.ChildCount(); ++i)
        if (const RectTransform* rt = Item(o, i))
            total += Height(*rt, own, canvas) + (count++ ? spacing : 0.0f);
    // Local units with the origin at this element's pivot; children are placed by their pivots.
    glm::vec2 size = own.max - own.min;
    float top = centred ? total * 0.5f : size.y * (1.0f - self->pivot.y);
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        RectTransform* rt = Item(o, i);
        if (!rt) continue;
        float height = Height(*rt, own, canvas);
        float pivotY = top - height * (1.0f - rt->pivot.y);
        // Where the child's anchors put its pivot before its anchoredPosition.
        float anchorY =
            size.y * (glm::mix(rt->anchorMin.y, rt->anchorMax.y, rt->pivot.y) - self->pivot.y);
        if (rt->anchoredPosition.y != pivotY - anchorY) rt->anchoredPosition.y = pivotY - anchorY;
        top -= height + spacing;
    }
}

}  // namespace hs
