#include "engine/ui/stack_layout.h"

#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace hs {

void StackLayout::Fields(FieldVisitor& v) {
    v("spacing", spacing);
    v("centred", centred);
}

void StackLayout::Arrange() {
    const auto* self = GetComponent<RectTransform>();
    if (!self) return;
    std::vector<RectTransform*> items;
    float total = 0.0f;
    Object& o = GetObject();
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        Object* child = o.Child(i);
        auto* rt = child->ActiveSelf() ? child->GetComponent<RectTransform>() : nullptr;
        if (!rt) continue;
        total += rt->Size().y * rt->GetObject().LocalScale().y + (items.empty() ? 0.0f : spacing);
        items.push_back(rt);
    }
    // Local units with the origin at this element's pivot; children are placed by their pivots.
    glm::vec2 size = self->Size();
    float top = centred ? total * 0.5f : size.y * (1.0f - self->pivot.y);
    for (RectTransform* rt : items) {
        float height = rt->Size().y * rt->GetObject().LocalScale().y;
        float pivotY = top - height * (1.0f - rt->pivot.y);
        // Where the child's anchors put its pivot before its anchoredPosition.
        float anchorY = size.y * (glm::mix(rt->anchorMin.y, rt->anchorMax.y, rt->pivot.y) - self->pivot.y);
        if (rt->anchoredPosition.y != pivotY - anchorY) rt->anchoredPosition.y = pivotY - anchorY;
        top -= height + spacing;
    }
}

}  // namespace hs
