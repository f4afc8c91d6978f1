#include "game/screens/swip_page.h"

#include <algorithm>
#include <cmath>

#include "engine/content/template.h"
#include "engine/core/engine.h"
#include "engine/render/render_components.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "game/screens/meta_internal.h"

namespace hs::game {

// Drags, frame by frame (w = page width, p = current page of n):
//   #  what the pointer does                                   result
//   1  drags left by 0.19 w and lets go                         settles back, page p
//   2  drags left by 0.20 w and lets go (p < n)                 settles one page left, page p + 1
//   3  drags right by 0.20 w on page 1 / left on page n         settles back, page unchanged
//   4  starts a drag while the pages settle                     nothing, for the whole drag
//   5  the pager is hidden while settling                       it lands on the target at once

float SwipPage::ToCanvasX(float pixels) const {
    auto* rect = GetComponent<RectTransform>();
    Canvas* canvas = rect ? rect->RootCanvas() : nullptr;
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    return scale > 0.0f ? pixels / scale : pixels;
}

glm::vec3 SwipPage::Location() const {
    if (auto* rect = GetComponent<RectTransform>()) return glm::vec3(rect->anchoredPosition, 0.0f);
    return GetObject().LocalPosition();
}

void SwipPage::SetLocation(glm::vec3 p) {
    if (auto* rect = GetComponent<RectTransform>())
        rect->anchoredPosition = glm::vec2(p);
    else
        GetObject().SetLocalPosition(p);
}

void SwipPage::Start() {
    sizeXPage = page ? page->Size().x : 0.0f;
    panelLocation = Location();
    isSwip = true;
    // Later than the level screen's build, which sets the page count.
    Invoke("delayLoadDot", 0.01f, [this] { delayLoadDot(); });
}

void SwipPage::delayLoadDot() {
    LoadDot();
    UpdateDot();
}

void SwipPage::LoadDot() {
    Object* parent = parentDot.Get();
    if (!parent || !prfDot) return;
    for (int i = 0; i < totalPages; ++i) {
        Object* dot = Instantiate(GetEngine(), *prfDot, parent);
        if (auto* rect = dot->GetComponent<RectTransform>())
            rect->anchoredPosition = {(float(i) - float(totalPages - 1) * 0.5f) * dotSpacing, 0.0f};
    }
}

void SwipPage::UpdateDot() {
    Object* parent = parentDot.Get();
    if (!parent) return;
    for (size_t i = 0; i < parent->ChildCount(); ++i)
        meta::SetSprite(parent->Child(i)->GetComponent<Image>(),
                        currentPage == static_cast<int>(i) + 1 ? sprDotSelect : sprDotUnSelect);
}

void SwipPage::OnBeginDrag(const DragSample&) {
    dragAccepted = isSwip;
    if (!dragAccepted) return;
    panelLocation = Location();
}

void SwipPage::OnDrag(const DragSample& eventData) {
    if (!dragAccepted || !isSwip) return;
    const float difference = ToCanvasX(eventData.pressPosition.x - eventData.position.x);
    SetLocation({panelLocation.x - difference, panelLocation.y, panelLocation.z});
}

void SwipPage::OnEndDrag(const DragSample& eventData) {
    if (!dragAccepted || !isSwip) return;
    dragAccepted = false;
    if (sizeXPage <= 0.0f) return;
    const float fraction = ToCanvasX(eventData.pressPosition.x - eventData.position.x) / sizeXPage;
    if (std::abs(fraction) < percentThreshold) {
        StartRoutine(SmoothMove(Location(), panelLocation, easing));
        return;
    }
    glm::vec3 target = panelLocation;
    if (fraction > 0.0f && currentPage < totalPages) {
        currentPage += 1;
        target.x -= sizeXPage;
    } else if (fraction < 0.0f && currentPage > 1) {
        currentPage -= 1;
        target.x += sizeXPage;
    }
    StartRoutine(SmoothMove(Location(), target, easing));
    panelLocation = target;
}

Routine SwipPage::SmoothMove(glm::vec3 startpos, glm::vec3 endpos, float seconds) {
    isSwip = false;
    settling = true;
    settleTarget = endpos;
    float t = 0.0f;
    while (t <= 1.0f) {
        t += seconds > 0.0f ? GetEngine().DeltaTime() / seconds : 2.0f;
        const float c = std::clamp(t, 0.0f, 1.0f);
        const float k = c * c * (3.0f - 2.0f * c);
        SetLocation(startpos + (endpos - startpos) * k);
        co_await NextFrame{};
    }
    settling = false;
    isSwip = true;
    UpdateDot();
}

void SwipPage::OnDisable() {
    dragAccepted = false;
    if (!settling) return;
    // The settling routine stops with the object; finish its move here instead.
    settling = false;
    SetLocation(settleTarget);
    isSwip = true;
    UpdateDot();
}

void SwipPage::Fields(FieldVisitor& v) {
    v("page", page, kFieldRequired);
    v("percentThreshold", percentThreshold);
    v("easing", easing);
    v("totalPages", totalPages);
    v("prfDot", prfDot);
    v("parentDot", parentDot);
    v("sprDotSelect", sprDotSelect);
    v("sprDotUnSelect", sprDotUnSelect);
    v("dotSpacing", dotSpacing);
    v("panelLocation", panelLocation);
    v("currentPage", currentPage);
    v("isSwip", isSwip);
    v("sizeXPage", sizeXPage);
}

}  // namespace hs::game
