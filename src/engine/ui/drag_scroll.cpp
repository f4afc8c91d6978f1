/*
 * Moves a content rectangle vertically as the pointer drags, within limits taken from its
 * children. Awake stores the rest height that offsets are measured from, so it must run before the
 * other methods. OnDrag adds each movement to the current clamped offset, so a drag past the end
 * leaves nothing to undo when it turns back.
 */
#include "engine/ui/drag_scroll.h"

#include <algorithm>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/ui/canvas.h"

namespace hs {

void DragScroll::Fields(FieldVisitor& v) {
    v("content", content);
}

void DragScroll::Awake() {
    if (const RectTransform* c = content.Get()) restY_ = c->anchoredPosition.y;
}

float DragScroll::Offset() const {
    const RectTransform* c = content.Get();
    return c ? c->anchoredPosition.y - restY_ : 0.0f;
}

float DragScroll::MaxScroll() const {
    const RectTransform* c = content.Get();
    const auto* view = GetComponent<RectTransform>();
    if (!c || !view) return 0.0f;
    // The lowest bottom edge of the content's active children, on the canvas as it stands.
    bool any = false;
    float lowest = 0.0f;
    const Object& list = c->GetObject();
    for (size_t i = 0; i < list.ChildCount(); ++i) {
        const Object* child = list.Child(i);
        const auto* rt = child->ActiveSelf() ? child->GetComponent<RectTransform>() : nullptr;
        if (!rt) continue;
        float low = rt->CanvasPosition().y - rt->Size().y * rt->pivot.y;
        lowest = any ? std::min(lowest, low) : low;
        any = true;
    }
    if (!any) return 0.0f;
    float viewBottom = view->CanvasPosition().y - view->Size().y * view->pivot.y;
    // Scrolling lifts the children by Offset, so adding it back gives the same limit at any scroll
    // position: with viewBottom -300 and lowest -450 at offset 50, 50 - 300 + 450 = 200. A list
    // that fits gives 0.
    return std::max(0.0f, Offset() + viewBottom - lowest);
}

void DragScroll::ScrollTo(float offset) {
    RectTransform* c = content.Get();
    if (!c) return;
    c->anchoredPosition.y = restY_ + std::clamp(offset, 0.0f, MaxScroll());
}

void DragScroll::OnDrag(const PointerEventData& e) {
    const auto* view = GetComponent<RectTransform>();
    const Canvas* canvas = view ? view->RootCanvas() : nullptr;
    if (!canvas) return;
    // Canvas y runs up, screen y down: a finger moving up lifts the list.
    ScrollTo(Offset() + canvas->ScreenToCanvasDelta(e.delta).y);
}

}  // namespace hs
