/*
 * Wheel, pad and drag input all add to one offset, which Apply limits to Range and writes to the
 * content's vertical position, relative to where it was authored. Awake has to record that
 * authored position before the first Apply moves the content.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"

namespace hs {

namespace {

// The vertical span of a frame in canvas units.
glm::vec2 SpanY(const UiFrame& f) {
    float lo = 1e30f, hi = -1e30f;
    // All four corners are needed, since in a turned frame any of them can be the highest or
    // lowest.
    for (glm::vec2 c : {f.min, f.max, glm::vec2(f.min.x, f.max.y), glm::vec2(f.max.x, f.min.y)}) {
        float y = glm::vec2(f.toCanvas * glm::vec3(c, 1.0f)).y;
        lo = std::min(lo, y), hi = std::max(hi, y);
    }
    return {lo, hi};
}

}  // namespace

void ScrollView::Fields(FieldVisitor& v) {
    v("content", content);
    v("wheelStep", wheelStep);
    v("padSpeed", padSpeed);
    v("margin", margin);
}

void ScrollView::Awake() {
    if (RectTransform* c = content.Get()) authoredY_ = c->anchoredPosition.y;
}

glm::vec2 ScrollView::Range() const {
    const RectTransform* c = content.Get();
    const auto* own = GetObject().GetComponent<RectTransform>();
    // A zero range makes Apply hold the content at its authored place.
    if (!c || !own) return {0.0f, 0.0f};
    float lo = 1e30f, hi = -1e30f;
    UiFrame frame = c->Frame();
    const Object& holder = c->GetObject();
    for (size_t i = 0; i < holder.ChildCount(); ++i) {
        const Object* child = holder.Child(i);
        if (!child->ActiveSelf() || !child->GetComponent<RectTransform>()) continue;
        glm::vec2 s = SpanY(ChildFrame(frame, *child));
        lo = std::min(lo, s.x), hi = std::max(hi, s.y);
    }
    if (lo > hi) return {0.0f, 0.0f};
    // Spans as laid out now; without the current offset they are where offset 0 puts them.
    float shift = c->anchoredPosition.y - authoredY_;
    lo -= shift, hi -= shift;
    glm::vec2 view = SpanY(own->Frame());
    // With a view of -300..300, margin 20 and children over -900..280, top is 300 - 20 - 280 = 0
    // and bottom is -300 + 20 + 900 = 620.
    float top = view.y - margin - hi;      // content's top at the view's top
    float bottom = view.x + margin - lo;   // content's bottom at the view's bottom
    if (bottom <= top) return {top, top};  // it fits: shown from its top
    return {top, bottom};
}

void ScrollView::LateUpdate() {
    float step = 0.0f;
    if (const Input* input = GetEngine().GetService<Input>()) {
        step -= input->Wheel() * wheelStep;
        float pad = input->PadAxisValue(PadAxis::LeftY);  // down is positive on the hardware
        if (input->PadButtonHeld(PadButton::DpadDown)) pad = 1.0f;
        if (input->PadButtonHeld(PadButton::DpadUp)) pad = -1.0f;
        // The stick gives a speed, so it is multiplied by time, unlike the wheel's distance.
        // Unscaled time keeps the list scrolling when game time is slowed or stopped.
        if (std::abs(pad) > kStickDeadzone)
            step += pad * padSpeed * GetEngine().GetClock().UnscaledDeltaTime();
    }
    offset_ += step;
    // Runs even without input: this puts SetOffset into effect and limits the offset again when
    // children appear or vanish.
    Apply();
}

void ScrollView::OnDrag(const PointerEventData& e) {
    const auto* own = GetObject().GetComponent<RectTransform>();
    const Canvas* canvas = own ? own->RootCanvas() : nullptr;
    if (!canvas) return;
    offset_ += canvas->ScreenToCanvasDelta(e.delta).y;
    Apply();
}

void ScrollView::Apply() {
    RectTransform* c = content.Get();
    if (!c) return;
    glm::vec2 range = Range();
    // The top is known only from the laid-out children, so OnEnable just leaves a flag. It
    // overrides any offset set before and stays raised while there is no content.
    if (toTop_) offset_ = range.x, toTop_ = false;
    offset_ = std::clamp(offset_, range.x, range.y);
    c->anchoredPosition.y = authoredY_ + offset_;
}

}  // namespace hs
