/*
 * Turns pointer input and authored bindings into control state, handler calls and visuals. Resolve
 * looks up a "Type.Handler" text afresh for each check or call; CheckAll reports bad bindings when
 * a control wakes, and InvokeBindings runs them when it is used. Button and slider visuals are
 * rewritten in LateUpdate, so fields written directly still show. The joystick keeps pointer and
 * external deflection apart. A handler may destroy the control that called it, so after
 * InvokeBindings returns, members are touched only behind a liveness check.
 */
#include "engine/ui/controls.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_system.h"

namespace hs {

namespace {

// A binding made ready to call, or the reason it cannot be.
struct ResolvedBinding {
    std::function<void(const std::string&)> call;
    std::string argument;
    std::string problem;
};

// Goes through target, component, handler and argument; the first that fails fills problem and
// leaves call empty, so callers must test problem before using call.
ResolvedBinding Resolve(const UiBinding& b, const Object& owner, const std::string* valueText) {
    ResolvedBinding r;
    // An unset target means the control's own object; a set one that died is an error.
    const Object* target = b.target.Raw() ? b.target.Get() : &owner;
    if (!target) return {.problem = "target object was destroyed"};
    // Splits at the first dot: "PanelHome.TapToPlay" has it at 9 and gives "PanelHome" and
    // "TapToPlay". A text with nothing on one side, as in ".Tap" or "Panel.", is refused.
    size_t dot = b.method.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == b.method.size())
        return {.problem = "method '" + b.method + "' is not \"Type.Handler\""};
    std::string type = b.method.substr(0, dot), name = b.method.substr(dot + 1);
    Component* component = nullptr;
    for (size_t i = 0; i < target->ComponentCount() && !component; ++i)
        if (type == target->ComponentAt(i)->TypeName()) component = target->ComponentAt(i);
    if (!component) return {.problem = "'" + target->Path() + "' has no " + type + " component"};
    HandlerTable table;
    component->Handlers(table);
    const Handler* h = table.Find(name);
    if (!h) return {.problem = type + " has no handler '" + name + "'"};
    r.argument = (b.argument.empty() && valueText) ? *valueText : b.argument;
    if (!HandlerArgValid(h->arg, r.argument))
        return {.problem = "argument '" + r.argument + "' does not suit handler " + b.method};
    // Copied out because h was found in the local table, which ends here.
    r.call = h->call;
    return r;
}

void CheckAll(std::vector<UiBinding>& list, const Component& owner, const char* listName) {
    for (size_t i = 0; i < list.size(); ++i) {
        // Slider bindings get the value when their argument is empty; check with a number.
        static const std::string kNumber = "0";
        std::string problem = CheckBinding(list[i], owner.GetObject(), &kNumber);
        if (problem.empty()) continue;
        LogWarn("{}: {}: {}[{}]: {}", owner.GetObject().Path(), owner.TypeName(), listName, i,
                problem);
        // InvokeBindings passes the same flag to LogOnce, so a problem reported at wake is not
        // repeated at each use.
        list[i].warned = true;
    }
}

}  // namespace

// --- bindings -------------------------------------------------------------------------------

void UiBinding::Fields(FieldVisitor& v) {
    v("target", target);
    v("method", method, kFieldRequired);
    v("argument", argument);
}

std::string CheckBinding(const UiBinding& binding, const Object& owner,
                         const std::string* valueText) {
    return Resolve(binding, owner, valueText).problem;
}

void InvokeBindings(std::vector<UiBinding>& list, Component& owner, const char* listName,
                    const std::string* valueText) {
    Ref<Component> alive(&owner);
    for (size_t i = 0; i < list.size(); ++i) {
        // Resolved just before its own call, so a target destroyed by an earlier handler is
        // noticed. The result holds its own function and argument, which stay valid if the handler
        // edits the list.
        ResolvedBinding r = Resolve(list[i], owner.GetObject(), valueText);
        if (!r.problem.empty()) {
            LogOnce(list[i].warned, LogLevel::Warn,
                    fmt::format("{}: {}: {}[{}]: {}", owner.GetObject().Path(), owner.TypeName(),
                                listName, i, r.problem));
            continue;
        }
        r.call(r.argument);
        if (!alive) return;  // the handler destroyed the control; its list is gone
    }
}

// --- Button ---------------------------------------------------------------------------------

void Button::Fields(FieldVisitor& v) {
    v("interactable", interactable);
    v("targetGraphic", targetGraphic);
    v("normalColor", normalColor);
    v("pressedColor", pressedColor);
    v("disabledColor", disabledColor);
    v("playClickSound", playClickSound);
    v("onClick", onClick);
}

void Button::Awake() {
    CheckAll(onClick, *this, "onClick");
    ApplyTint();
}

// Sets the tint back to white, so a target graphic on another object does not keep the pressed or
// disabled colour.
void Button::OnDisable() {
    pressed_ = false;
    if (Graphic* g = Target()) g->tint = glm::vec4(1.0f);
}

void Button::Click() {
    if (!interactable || !IsActiveAndEnabled()) return;
    Ref<Button> self(this);
    InvokeBindings(onClick, *this, "onClick");
    // The bindings may have destroyed this button, so self must be tested before playClickSound is
    // read.
    if (!self || !playClickSound) return;
    if (auto* ui = GetEngine().GetService<UiSystem>()) ui->NotifyClick(*this);
}

void Button::SetPressed(bool pressed) {
    pressed_ = pressed;
    ApplyTint();
}

// A targetGraphic that was set but has since been destroyed gives nullptr; the own Image stands in
// only for an unset one.
Graphic* Button::Target() const {
    return targetGraphic.Raw() ? targetGraphic.Get() : GetComponent<Image>();
}

void Button::ApplyTint() {
    Graphic* g = Target();
    if (!g) return;
    g->tint = !interactable ? disabledColor : (pressed_ ? pressedColor : normalColor);
}

// --- PointerHandlers ------------------------------------------------------------------------

void PointerHandlers::Fields(FieldVisitor& v) {
    v("onPointerDown", onPointerDown);
    v("onPointerUp", onPointerUp);
}

void PointerHandlers::Awake() {
    CheckAll(onPointerDown, *this, "onPointerDown");
    CheckAll(onPointerUp, *this, "onPointerUp");
}

void PointerHandlers::OnPointerDown(const PointerEventData&) {
    InvokeBindings(onPointerDown, *this, "onPointerDown");
}

void PointerHandlers::OnPointerUp(const PointerEventData&) {
    InvokeBindings(onPointerUp, *this, "onPointerUp");
}

// --- Slider ---------------------------------------------------------------------------------

void Slider::Fields(FieldVisitor& v) {
    v("minValue", minValue);
    v("maxValue", maxValue);
    v("value", value);
    v("wholeNumbers", wholeNumbers);
    v("interactable", interactable);
    v("fillRect", fillRect);
    v("handleRect", handleRect);
    v("onValueChanged", onValueChanged);
}

void Slider::Awake() {
    CheckAll(onValueChanged, *this, "onValueChanged");
    value = Constrain(value);
    UpdateVisuals();
}

void Slider::LateUpdate() {
    // Brings a value written directly into range and shows it, without calling onValueChanged.
    value = Constrain(value);
    UpdateVisuals();
}

// Accepts the limits in either order and turns NaN and infinity into the lower one. With whole
// numbers in 0.5..3.5, 3.5 rounds to 4 and is brought back to 3; 0.2..0.8 holds no whole number,
// so the value stays unrounded.
float Slider::Constrain(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    if (!std::isfinite(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (!wholeNumbers) return v;
    float first = std::ceil(lo), last = std::floor(hi);
    return first <= last ? std::clamp(std::round(v), first, last) : v;  // no whole number in range
}

void Slider::SetValueWithoutNotify(float v) {
    value = Constrain(v);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    float next = Constrain(v);
    // Compared before value is overwritten, and after constraining: pushing past an end already
    // reached calls nobody, nor does a handler that sets the same value again.
    bool changed = next != value;
    SetValueWithoutNotify(next);
    if (!changed) return;
    // A local copy, so later bindings still get this change's value when a handler sets another
    // one.
    std::string text = fmt::format("{}", value);
    InvokeBindings(onValueChanged, *this, "onValueChanged", &text);
}

float Slider::NormalizedValue() const {
    // An empty range would divide by zero. A reversed one works: 10 to 0 with value 8 gives -2 /
    // -10 = 0.2.
    if (maxValue == minValue) return 0.0f;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetFromScreen(glm::vec2 screen) {
    if (!interactable) return;
    // The track is the handle's parent (as authored), else the fill's, else the slider itself.
    const RectTransform* track = nullptr;
    // The handle moves with the value, so its parent is measured instead; the first usable parent
    // is kept.
    for (const Ref<RectTransform>* r : {&handleRect, &fillRect})
        if (!track && *r && (*r)->GetObject().Parent())
            track = (*r)->GetObject().Parent()->GetComponent<RectTransform>();
    if (!track) track = GetComponent<RectTransform>();
    if (!track) return;
    UiFrame f = track->Frame();
    float width = f.max.x - f.min.x;
    if (width <= 0) return;
    // A track from -100 to 100 touched at 50 gives t = 0.75, which is 7.5 in a range of 0 to 10.
    float t = std::clamp((track->ScreenToLocal(screen).x - f.min.x) / width, 0.0f, 1.0f);
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::UpdateVisuals() {
    float n = NormalizedValue();
    if (fillRect) {
        fillRect->anchorMin.x = 0.0f;
        fillRect->anchorMax.x = n;
    }
    if (handleRect) handleRect->anchorMin.x = handleRect->anchorMax.x = n;
}

// --- Joystick -------------------------------------------------------------------------------

void Joystick::Fields(FieldVisitor& v) {
    v("handle", handle);
    v("handleRange", handleRange);
    v("deadZone", deadZone);
}

void Joystick::OnPointerDown(const PointerEventData& e) {
    // Must come first: Follow does nothing while held_ is false.
    held_ = true;
    Follow(e.position);
}

void Joystick::Follow(glm::vec2 screen) {
    const RectTransform* area = GetComponent<RectTransform>();
    if (!held_ || !area) return;
    // One frame for the pointer and the handle (Frame, ScreenToLocal and Size would each work
    // it out again, with the same result).
    const Canvas* canvas = nullptr;
    UiFrame f = ComputeFrame(area->GetObject(), &canvas);
    glm::vec2 half = (f.max - f.min) * 0.5f;
    glm::vec2 v(0.0f);
    if (half.x > 0 && half.y > 0) {
        glm::vec2 local(0.0f);
        if (canvas) (void)f.ToLocal(canvas->ScreenToCanvas(screen), local);
        v = (local - (f.min + f.max) * 0.5f) / half;
    }
    float length = glm::length(v);
    // Beyond the circle only the direction counts: in a square area 200 wide, 150 right of the
    // centre gives 1.5 and becomes 1.
    if (length > 1.0f) v /= length;
    if (length < deadZone) v = glm::vec2(0.0f);
    pointer_ = v;
    if (handle) handle->anchoredPosition = v * (f.max - f.min) * 0.5f * handleRange;
}

// The latest external deflection takes over again, for axes and handle. Drags arriving after this
// are ignored by Follow until the next press.
void Joystick::Release() {
    held_ = false;
    pointer_ = glm::vec2(0.0f);
    PlaceHandle(external_);
}

void Joystick::SetExternal(float x, float y) {
    // A non-finite axis counts as 0 on its own. (3, 4) has length 5 and becomes (0.6, 0.8).
    glm::vec2 v(std::isfinite(x) ? x : 0.0f, std::isfinite(y) ? y : 0.0f);
    float length = glm::length(v);
    external_ = length > 1.0f ? v / length : v;
    if (!held_) PlaceHandle(external_);
}

void Joystick::PlaceHandle(glm::vec2 axes) {
    const RectTransform* area = GetComponent<RectTransform>();
    if (!handle || !area) return;
    // Half the size is the radius: axes (0.5, 0) in an area 200 wide with handleRange 1 give 50.
    handle->anchoredPosition = axes * area->Size() * 0.5f * handleRange;
}

}  // namespace hs
