#include "engine/ui/ui_system.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <span>

#include "engine/content/component_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/stack_layout.h"

namespace hs {

namespace {

bool Live(const Component& c) {
    return c.Enabled() && c.GetObject().ActiveInHierarchy();
}

template <class Listener>
bool HasListener(const Object& o) {
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        Component* c = o.ComponentAt(i);
        if (Live(*c) && dynamic_cast<Listener*>(c)) return true;
    }
    return false;
}

bool IsPressTarget(const Object& o) {
    return HasListener<UiPointerListener>(o) || HasListener<UiClickListener>(o);
}
bool IsDragTarget(const Object& o) {
    return HasListener<UiDragListener>(o);
}

// The nearest object at or above o (up to its canvas) that passes the test.
Object* FindUp(Object* o, bool (*test)(const Object&)) {
    for (; o; o = o->Parent())
        if (test(*o)) return o;
    return nullptr;
}

template <class Listener>
std::vector<Ref<Component>> ListenersOn(Object* o) {
    std::vector<Ref<Component>> out;
    if (!o) return out;
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        Component* c = o->ComponentAt(i);
        if (Live(*c) && dynamic_cast<Listener*>(c)) out.emplace_back(c);
    }
    return out;
}

// Calls fn on each listener still alive; handlers may destroy any of them.
template <class Listener, class Fn>
void Deliver(const std::vector<Ref<Component>>& listeners, Fn fn) {
    for (const Ref<Component>& ref : listeners)
        if (auto* l = dynamic_cast<Listener*>(ref.Get())) fn(*l);
}

template <class T>
const T* LiveComponent(const Object& o) {
    const T* c = o.GetComponent<T>();
    return c && c->Enabled() ? c : nullptr;
}

bool ObjectIsUnder(const Object* o, const Object* ancestor) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

// --- hit testing ----------------------------------------------------------------------------

Object* HitNode(Object& o, const UiFrame& frame, glm::vec2 p) {
    const CutoutMask* cut = LiveComponent<CutoutMask>(o);
    bool childrenReachable = true;
    if (LiveComponent<RectMask>(o)) childrenReachable = frame.Contains(p);
    glm::vec2 local;
    if (cut && frame.ToLocal(p, local) && cut->ShapeContains(local, frame.min, frame.max))
        childrenReachable = false;
    if (childrenReachable) {
        for (size_t i = o.ChildCount(); i-- > 0;) {
            Object* child = o.Child(i);
            if (!child->ActiveInHierarchy()) continue;
            if (Object* hit = HitNode(*child, ChildFrame(frame, *child), p)) return hit;
        }
    }
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        auto* g = ComponentAs<Graphic>(o.ComponentAt(i));
        if (!g || !g->Enabled() || !g->raycastTarget) continue;
        if (cut && ComponentAs<Image>(g)) continue;  // the mask's shape is not drawn
        if (frame.Contains(p)) return &o;
    }
    return nullptr;
}

// --- painting -------------------------------------------------------------------------------

void PaintNode(const Object& o, const UiFrame& frame, const glm::mat3& toScreen,
               UiPainter& painter) {
    const CutoutMask* cut = LiveComponent<CutoutMask>(o);
    UiScreenBox box = ScreenBox(frame, toScreen);
    float minScale = std::min(box.scale.x, box.scale.y);
    if (!cut) {
        for (size_t i = 0; i < o.ComponentCount(); ++i) {
            Component* c = o.ComponentAt(i);
            if (!c->Enabled()) continue;
            if (auto* image = ComponentAs<Image>(c))
                painter.DrawRect(image->MakeDraw(box.rect, box.rotation, minScale));
            else if (auto* text = ComponentAs<Text>(c))
                painter.DrawText(text->MakeDraw(box.rect, box.rotation, box.scale.y));
        }
    }
    bool anyChild = false;
    for (size_t i = 0; i < o.ChildCount() && !anyChild; ++i)
        anyChild = o.Child(i)->ActiveInHierarchy();
    if (!anyChild) return;
    bool clip = LiveComponent<RectMask>(o) != nullptr;
    if (clip) painter.PushClip(ScreenBounds(frame, toScreen));
    if (cut) {
        const Image* shape = LiveComponent<Image>(o);
        painter.BeginMask(shape ? shape->MakeDraw(box.rect, box.rotation, minScale)
                                : UiRectDraw{.rect = box.rect, .rotation = box.rotation});
    }
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        const Object* child = o.Child(i);
        if (child->ActiveInHierarchy())
            PaintNode(*child, ChildFrame(frame, *child), toScreen, painter);
    }
    if (cut) painter.EndMask();
    if (clip) painter.PopClip();
}

// --- occupied screen ------------------------------------------------------------------------

void CollectOccupied(const Object& o, const UiFrame& frame, const glm::mat3& toScreen,
                     const UiRect& clip, float maxArea, std::vector<UiRect>& out) {
    if (LiveComponent<CutoutMask>(o)) return;  // the wipe: its cover is not a place on screen
    UiRect r = ScreenBounds(frame, toScreen);
    float x0 = std::max(clip.x, r.x), y0 = std::max(clip.y, r.y);
    float x1 = std::min(clip.x + clip.width, r.x + r.width);
    float y1 = std::min(clip.y + clip.height, r.y + r.height);
    UiRect shown{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    bool drawn = false;
    for (size_t i = 0; i < o.ComponentCount() && !drawn; ++i) {
        auto* g = ComponentAs<Graphic>(o.ComponentAt(i));
        if (!g || !g->Enabled() || g->DrawColor().a <= 0.02f) continue;
        auto* text = ComponentAs<Text>(g);
        drawn = !text || !text->text.empty();
    }
    if (drawn && shown.width > 0 && shown.height > 0 && shown.width * shown.height <= maxArea)
        out.push_back(shown);
    UiRect inner = LiveComponent<RectMask>(o) ? shown : clip;
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        const Object* child = o.Child(i);
        if (child->ActiveInHierarchy())
            CollectOccupied(*child, ChildFrame(frame, *child), toScreen, inner, maxArea, out);
    }
}

// --- console lookup -------------------------------------------------------------------------

bool BoundTo(const std::vector<UiBinding>& list, std::string_view method) {
    return std::any_of(list.begin(), list.end(),
                       [&](const UiBinding& b) { return b.method == method; });
}

// A control bound to one of the methods asked for, with the index of that method.
struct BoundControl {
    size_t method;
    UiControlLookup lookup;
};

// A node's frame and the clip its masks leave, worked out the first time a control at or below
// it needs them, by the same steps in the same order as a walk working them out at every node:
// most nodes of a walk hold no control asked for.
struct LazyPlace {
    const LazyPlace* parent = nullptr;
    const Object* object = nullptr;
    bool masks = false;  // a live RectMask: its children are clipped to it
    mutable std::optional<UiFrame> frame;
    mutable std::optional<UiRect> childClip;

    const UiFrame& Frame() const {
        if (!frame) frame = ChildFrame(parent->Frame(), *object);
        return *frame;
    }
    // The clip this node's controls are reached through: its parent's clip for its children.
    UiRect Clip(const glm::mat3& toScreen) const { return parent->ChildClip(toScreen); }
    UiRect ChildClip(const glm::mat3& toScreen) const {
        if (childClip) return *childClip;
        UiRect clip = Clip(toScreen);
        if (masks) {
            UiRect m = ScreenBounds(Frame(), toScreen);
            float x0 = std::max(clip.x, m.x), y0 = std::max(clip.y, m.y);
            float x1 = std::min(clip.x + clip.width, m.x + m.width);
            float y1 = std::min(clip.y + clip.height, m.y + m.height);
            clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
        childClip = clip;
        return clip;
    }
};

// Controls bound to any of the methods, in paint order, with their screen centres; one bound
// to several is listed once for each.
// Controls a press can reach: on the screen, and with their centre inside their masks (a card
// scrolled out of its list is not pressable until it is scrolled back).
void CollectControls(LazyPlace& place, const glm::mat3& toScreen,
                     std::span<const std::string_view> methods, std::vector<BoundControl>& out) {
    const Object& o = *place.object;
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        Component* c = o.ComponentAt(i);
        if (!c->Enabled()) continue;
        auto* button = ComponentAs<Button>(c);
        auto* handlers = ComponentAs<PointerHandlers>(c);
        auto bound = [&](std::string_view method) {
            return (button && button->interactable && BoundTo(button->onClick, method)) ||
                   (handlers && BoundTo(handlers->onPointerDown, method));
        };
        if (std::none_of(methods.begin(), methods.end(), bound)) continue;
        UiRect r = ScreenBounds(place.Frame(), toScreen);
        glm::vec2 centre = ScreenBox(place.Frame(), toScreen).rect.Center();
        UiRect clip = place.Clip(toScreen);
        bool onScreen = r.width > 0 && r.height > 0 && r.x < clip.x + clip.width &&
                        r.y < clip.y + clip.height && r.x + r.width > clip.x &&
                        r.y + r.height > clip.y;
        if (!onScreen || !clip.Contains(centre)) continue;
        for (size_t k = 0; k < methods.size(); ++k)
            if (bound(methods[k])) out.push_back({k, {.control = c, .screenCenter = centre}});
    }
    place.masks = LiveComponent<RectMask>(o) != nullptr;
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        const Object* child = o.Child(i);
        if (!child->ActiveInHierarchy()) continue;
        LazyPlace next{.parent = &place, .object = child};
        CollectControls(next, toScreen, methods, out);
    }
}

std::vector<BoundControl> BoundControls(const std::vector<Canvas*>& canvases, glm::vec2 screen,
                                        std::span<const std::string_view> methods) {
    std::vector<BoundControl> found;
    for (Canvas* c : canvases) {
        // The screen is the clip of the canvas itself: a place above it gives only that.
        LazyPlace above{.childClip = UiRect{0, 0, screen.x, screen.y}};
        LazyPlace root{.parent = &above, .object = &c->GetObject(), .frame = c->RootFrame()};
        CollectControls(root, c->CanvasToScreenMatrix(), methods, found);
    }
    return found;
}

std::string NotFound(std::string_view method, size_t index, size_t found) {
    return "no visible, interactable control bound to '" + std::string(method) + "' at index " +
           std::to_string(index) + " (" + std::to_string(found) + " found)";
}

}  // namespace

// --- canvases -------------------------------------------------------------------------------

void UiSystem::AddCanvas(Canvas* canvas) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c == canvas; });
    canvases_.emplace_back(canvas);
}

void UiSystem::RemoveCanvas(Canvas* canvas) {
    std::erase_if(canvases_, [&](const Ref<Canvas>& c) { return !c || c == canvas; });
}

std::vector<Canvas*> UiSystem::SortedCanvases() const {
    std::vector<Canvas*> out;
    for (const Ref<Canvas>& ref : canvases_)
        if (Canvas* c = ref.Get(); c && c->IsActiveAndEnabled() && c->IsRoot()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

Object* UiSystem::HitTest(glm::vec2 screenPoint) const {
    std::vector<Canvas*> canvases = SortedCanvases();
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* c = *it;
        if (Object* hit = HitNode(c->GetObject(), c->RootFrame(), c->ScreenToCanvas(screenPoint)))
            return hit;
    }
    return nullptr;
}

UiPointTest UiSystem::TestPoint(glm::vec2 screenPoint) const {
    UiPointTest t;
    t.hit = HitTest(screenPoint);
    t.pressTarget = FindUp(t.hit, IsPressTarget);
    t.dragTarget = FindUp(t.hit, IsDragTarget);
    return t;
}

// --- pointer routing ------------------------------------------------------------------------

UiSystem::Track& UiSystem::TrackFor(int id) {
    for (Track& t : tracks_)
        if (t.id == id) return t;
    tracks_.push_back({.id = id});
    return tracks_.back();
}

const UiSystem::Track* UiSystem::FindTrack(int id) const {
    for (const Track& t : tracks_)
        if (t.id == id) return &t;
    return nullptr;
}

glm::vec2 UiSystem::FrameDelta(int pointerId) const {
    const Track* t = FindTrack(pointerId);
    return t && t->held ? t->frameDelta : glm::vec2(0.0f);
}

bool UiSystem::IsPointerHeld(int pointerId) const {
    const Track* t = FindTrack(pointerId);
    return t && t->held;
}

PointerEventData UiSystem::EventFor(const Track& t) const {
    return {.pointerId = t.id,
            .position = t.position,
            .pressPosition = t.pressPosition,
            .delta = t.frameDelta};
}

void UiSystem::ProcessInput(const PointerState& s) {
    std::erase(buttonPresses_, s.id);
    Track& t = TrackFor(s.id);
    ReleaseHidden(t);
    t.frameDelta = glm::vec2(0.0f);
    if (t.held && (s.wentUp || !s.down)) Release(t, s.position);
    if (!t.held && (s.down || s.wentDown)) {
        Press(t, s.position);
        if (!s.down) Release(t, s.position);  // a tap inside one frame
    } else if (t.held) {
        Move(t, s.position);
    }
    // Touch ids are fresh for every finger; forget a pointer once it is up.
    if (!t.held) std::erase_if(tracks_, [&](const Track& x) { return x.id == s.id; });
}

bool UiSystem::PressedButtonThisFrame(int pointerId) const {
    return std::find(buttonPresses_.begin(), buttonPresses_.end(), pointerId) !=
           buttonPresses_.end();
}

void UiSystem::Press(Track& t, glm::vec2 position) {
    Object* hit = HitTest(position);
    t = Track{.id = t.id, .held = true, .position = position, .pressPosition = position};
    t.pressObject = Ref<Object>(FindUp(hit, IsPressTarget));
    t.dragObject = Ref<Object>(FindUp(hit, IsDragTarget));
    t.eligibleForClick = bool(t.pressObject);
    if (t.pressObject) {
        ++landing_.presses;
        landing_.pressed = t.pressObject;
    }
    if (Object* o = t.pressObject.Get(); o && o->GetComponent<Button>())
        buttonPresses_.push_back(t.id);
    t.pressed = ListenersOn<UiPointerListener>(t.pressObject.Get());
    PointerEventData e = EventFor(t);
    Deliver<UiPointerListener>(t.pressed, [&](UiPointerListener& l) { l.OnPointerDown(e); });
    ShowPressed(t, true);
}

void UiSystem::Move(Track& t, glm::vec2 position) {
    glm::vec2 delta = position - t.position;
    t.position = position;
    t.frameDelta += delta;
    bool moved = delta != glm::vec2(0.0f);
    if (t.dragObject && !t.dragStarted && moved) {
        bool threshold = true;
        for (auto& ref : ListenersOn<UiDragListener>(t.dragObject.Get()))
            if (auto* l = dynamic_cast<UiDragListener*>(ref.Get()); l && !l->UseDragThreshold())
                threshold = false;
        if (!threshold || glm::distance(position, t.pressPosition) >= dragThreshold_) BeginDrag(t);
    } else if (t.dragStarted && moved) {
        PointerEventData e = EventFor(t);
        Deliver<UiDragListener>(t.dragging, [&](UiDragListener& l) { l.OnDrag(e); });
    }
    // Only buttons show whether the pointer is still over them; a thumb on the joystick needs no
    // hit test, and neither does a still pointer.
    bool showsPress = std::any_of(t.pressed.begin(), t.pressed.end(), [](const Ref<Component>& r) {
        return ComponentAs<Button>(r.Get()) != nullptr;
    });
    if (t.pressObject && moved && showsPress)
        ShowPressed(t, ObjectIsUnder(HitTest(position), t.pressObject.Get()));
}

void UiSystem::BeginDrag(Track& t) {
    // A drag taken by another object ends the press: swiping across buttons clicks nothing.
    if (t.pressObject != t.dragObject) CancelPress(t);
    t.dragStarted = true;
    t.dragging = ListenersOn<UiDragListener>(t.dragObject.Get());
    PointerEventData e = EventFor(t);
    Deliver<UiDragListener>(t.dragging, [&](UiDragListener& l) { l.OnBeginDrag(e); });
    Deliver<UiDragListener>(t.dragging, [&](UiDragListener& l) { l.OnDrag(e); });
}

void UiSystem::CancelPress(Track& t) {
    ShowPressed(t, false);
    auto owed = std::move(t.pressed);
    t.pressed.clear();
    t.pressObject.Reset();
    t.eligibleForClick = false;
    PointerEventData e = EventFor(t);
    Deliver<UiPointerListener>(owed, [&](UiPointerListener& l) { l.OnPointerUp(e); });
}

void UiSystem::EndDrag(Track& t) {
    auto owed = std::move(t.dragging);
    t.dragging.clear();
    t.dragStarted = false;
    t.dragObject.Reset();
    PointerEventData e = EventFor(t);
    Deliver<UiDragListener>(owed, [&](UiDragListener& l) { l.OnEndDrag(e); });
}

void UiSystem::Release(Track& t, glm::vec2 position) {
    if (position != t.position) Move(t, position);
    Ref<Object> pressObject = t.pressObject;
    bool eligible = t.eligibleForClick;
    CancelPress(t);
    if (eligible && pressObject && FindUp(HitTest(position), IsPressTarget) == pressObject.Get()) {
        ++landing_.clicks;
        landing_.clicked = pressObject;
        PointerEventData e = EventFor(t);
        Deliver<UiClickListener>(ListenersOn<UiClickListener>(pressObject.Get()),
                                 [&](UiClickListener& l) { l.OnPointerClick(e); });
    }
    if (t.dragStarted) EndDrag(t);
    t.held = false;
    t.dragObject.Reset();
}

void UiSystem::ReleaseHidden(Track& t) {
    if (!t.held) return;
    if (t.pressObject.Raw() && !(t.pressObject && t.pressObject->ActiveInHierarchy()))
        CancelPress(t);
    if (t.dragStarted && !(t.dragObject && t.dragObject->ActiveInHierarchy())) EndDrag(t);
}

void UiSystem::ShowPressed(Track& t, bool inside) {
    for (const Ref<Component>& ref : t.pressed)
        if (auto* b = ComponentAs<Button>(ref.Get())) b->SetPressed(inside && b->interactable);
}

void UiSystem::LateFrame(float) {
    for (Track& t : tracks_) ReleaseHidden(t);
}

void UiSystem::NotifyClick(Button& button) {
    if (clickHook_) clickHook_(button);
}

// --- painting and queries -------------------------------------------------------------------

std::vector<UiRect> UiSystem::OccupiedRects() const {
    std::vector<UiRect> out;
    const UiRect screen{0, 0, screenSize_.x, screenSize_.y};
    const float maxArea = 0.8f * screen.width * screen.height;
    for (Canvas* c : SortedCanvases())
        CollectOccupied(c->GetObject(), c->RootFrame(), c->CanvasToScreenMatrix(), screen, maxArea,
                        out);
    return out;
}

UiRect UiSystem::SafeRect() const {
    float w = std::max(
        0.0f, screenSize_.x - std::max(0.0f, insets_.left) - std::max(0.0f, insets_.right));
    float h = std::max(
        0.0f, screenSize_.y - std::max(0.0f, insets_.top) - std::max(0.0f, insets_.bottom));
    return {std::min(std::max(0.0f, insets_.left), screenSize_.x),
            std::min(std::max(0.0f, insets_.top), screenSize_.y), w, h};
}

void UiSystem::Paint(UiPainter& painter, int screenWidth, int screenHeight) {
    screenSize_ = {float(screenWidth), float(screenHeight)};
    for (Canvas* c : SortedCanvases())
        PaintNode(c->GetObject(), c->RootFrame(), c->CanvasToScreenMatrix(), painter);
}

UiControlLookup UiSystem::FindControl(std::string_view query) const {
    std::string_view method = query;
    size_t index = 0;
    if (size_t hash = query.find('#'); hash != std::string_view::npos) {
        method = query.substr(0, hash);
        std::string_view digits = query.substr(hash + 1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
            return {.error = "'" + std::string(query) +
                             "': expected \"Type.Handler\" or \"Type.Handler#N\""};
    }
    if (method.find('.') == std::string_view::npos)
        return {.error = "'" + std::string(query) +
                         "': expected \"Type.Handler\" or \"Type.Handler#N\""};
    std::vector<BoundControl> found = BoundControls(SortedCanvases(), screenSize_, {&method, 1});
    if (index < found.size()) return found[index].lookup;
    return {.error = NotFound(method, index, found.size())};
}

std::vector<UiControlLookup> UiSystem::FindFirstControls(
    std::span<const std::string_view> methods) const {
    std::vector<UiControlLookup> first(methods.size());
    std::vector<size_t> count(methods.size(), 0);
    for (BoundControl& b : BoundControls(SortedCanvases(), screenSize_, methods))
        if (count[b.method]++ == 0) first[b.method] = std::move(b.lookup);
    for (size_t k = 0; k < methods.size(); ++k)
        if (count[k] == 0) first[k].error = NotFound(methods[k], 0, 0);
    return first;
}

}  // namespace hs
