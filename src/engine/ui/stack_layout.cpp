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

float Height(const RectTransform& rt) {
    return rt.Size().y * rt.GetObject().LocalScale().y;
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
    float total = 0.0f;
    int count = 0;
    for (size_t i = 0; i < o.ChildCount(); ++i)
        if (const RectTransform* rt = Item(o, i)) total += Height(*rt) + (count++ ? spacing : 0.0f);
    // Local units with the origin at this element's pivot; children are placed by their pivots.
    glm::vec2 size = self->Size();
    float top = centred ? total * 0.5f : size.y * (1.0f - self->pivot.y);
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        RectTransform* rt = Item(o, i);
        if (!rt) continue;
        float height = Height(*rt);
        float pivotY = top - height * (1.0f - rt->pivot.y);
        // Where the child's anchors put its pivot before its anchoredPosition.
        float anchorY =
            size.y * (glm::mix(rt->anchorMin.y, rt->anchorMax.y, rt->pivot.y) - self->pivot.y);
        if (rt->anchoredPosition.y != pivotY - anchorY) rt->anchoredPosition.y = pivotY - anchorY;
        top -= height + spacing;
    }
}

}  // namespace hs
