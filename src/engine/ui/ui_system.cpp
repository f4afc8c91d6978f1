/*
 * Turns pointer states into press, drag and click events, and paints and searches the canvases.
 * The tree walks share one pattern: start from a root canvas's frame, derive a child's frame from
 * its parent's, and skip inactive children, so hit testing, painting and lookups agree on where
 * things are. Each pointer has a Track that lives from its press to its release and remembers
 * which listeners are still owed a closing event. Handlers run in the middle of these steps and
 * may hide or destroy objects, so state is settled before they are called and handles are checked
 * again afterwards.
 */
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
    // The cast goes from a component to an unrelated interface, so whatever component class
    // implements Listener is found. A disabled component does not count, and the search then
    // continues above this object.
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        Component* c = o.ComponentAt(i);
        if (Live(*c) && dynamic_cast<Listener*>(c)) return true;
    }
    return false;
}

bool IsPressTarget(const Object& o) {
    // Being interactable plays no part here: a switched-off button is still the press target and
    // so keeps the press from objects behind it.
    return HasListener<UiPointerListener>(o) || HasListener<UiClickListener>(o);
}
bool IsDragTarget(const Object& o) {
    return HasListener<UiDragListener>(o);
}

// The nearest object at or above o (up to its canvas) that passes the test.
Object* FindUp(Object* o, bool (*test)(const Object&)) {
    // Starts with o itself. A null o, from a point that hit nothing, skips the loop and gives
    // nullptr.
    for (; o; o = o->Parent())
        if (test(*o)) return o;
    return nullptr;
}

template <class Listener>
std::vector<UiListenerRef<Listener>> ListenersOn(Object* o) {
    std::vector<UiListenerRef<Listener>> out;
    // Callers pass the result of Ref::Get(), which is null once the object is gone; an empty list
    // then makes the delivery do nothing.
    if (!o) return out;
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
        Component* c = o->ComponentAt(i);
        if (auto* l = Live(*c) ? dynamic_cast<Listener*>(c) : nullptr)
            out.push_back({.component = Ref<Component>(c), .listener = l});
    }
    return out;
}

// Calls fn on each listener still alive; handlers may destroy any of them. The listener was
// found once (a cast across classes is dear for every step of a drag).
template <class Listener, class Fn>
void Deliver(const std::vector<UiListenerRef<Listener>>& listeners, Fn fn) {
    // The handle is asked right before each call, so a listener destroyed by an earlier one in the
    // list is skipped. One that was merely disabled or hidden since still gets its event, which is
    // how a hidden object receives the OnPointerUp it is owed.
    for (const UiListenerRef<Listener>& held : listeners)
        if (held.component.Get()) fn(*held.listener);
}

template <class T>
const T* LiveComponent(const Object& o) {
    // Looks at the component's own flag only. The tree walks have already made sure that the
    // object is active, so Live's check of the hierarchy would be wasted here.
    const T* c = o.GetComponent<T>();
    return c && c->Enabled() ? c : nullptr;
}

// The canvas that lays out a root canvas's tree: the first on its object (what the frames of
// its elements would find).
const Canvas* LayingOut(const Canvas& root) {
    return root.GetObject().GetComponent<Canvas>();
}

bool ObjectIsUnder(const Object* o, const Object* ancestor) {
    // The object counts as being under itself, so a hit on a button's own image and a hit on its
    // label both count as over the button. A null o gives false.
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

// --- hit testing ----------------------------------------------------------------------------

Object* HitNode(Object& o, const UiFrame& frame, glm::vec2 p, const Canvas* canvas) {
    // p is in the units of this canvas, not in screen pixels. The masks decide just whether the
    // children can be reached; the object's own graphics are tested further down either way.
    const CutoutMask* cut = LiveComponent<CutoutMask>(o);
    bool childrenReachable = true;
    if (LiveComponent<RectMask>(o)) childrenReachable = frame.Contains(p);
    glm::vec2 local;
    if (cut && frame.ToLocal(p, local) && cut->ShapeContains(local, frame.min, frame.max))
        childrenReachable = false;
    if (childrenReachable) {
        // Backwards, because later siblings are painted over earlier ones: with three children the
        // indices run 2, 1, 0. The decrement inside the condition keeps the unsigned index from
        // wrapping when there are no children.
        for (size_t i = o.ChildCount(); i-- > 0;) {
            Object* child = o.Child(i);
            if (!child->ActiveInHierarchy()) continue;
            if (Object* hit = HitNode(*child, ChildFrame(frame, *child, canvas), p, canvas))
                return hit;
        }
    }
    // The object's own graphics come last since its children are painted over them. Returning the
    // object rather than the graphic lets FindUp climb from it.
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        auto* g = ComponentAs<Graphic>(o.ComponentAt(i));
        if (!g || !g->Enabled() || !g->raycastTarget) continue;
        if (cut && ComponentAs<Image>(g)) continue;  // the mask's shape is not drawn
        if (frame.Contains(p)) return &o;
    }
    return nullptr;
}

// --- painting -------------------------------------------------------------------------------

void PaintNode(const Object& o, const UiFrame& frame, const glm::mat3& toScreen, UiPainter& painter,
               const Canvas* canvas) {
    // Under a live CutoutMask none of the object's own images or texts are drawn; its image serves
    // as the mask's shape instead.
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
    // Clips and masks affect children alone, so without an active child there is nothing to open
    // them for.
    for (size_t i = 0; i < o.ChildCount() && !anyChild; ++i)
        anyChild = o.Child(i)->ActiveInHierarchy();
    if (!anyChild) return;
    bool clip = LiveComponent<RectMask>(o) != nullptr;
    // The clip is opened before the mask and closed after it. Keep the two nested in this order,
    // and keep each opening call paired with its closing one, or the painter's state leaks into
    // the siblings that follow.
    if (clip) painter.PushClip(ScreenBounds(frame, toScreen));
    if (cut) {
        // With no enabled Image on the object, the whole box becomes the mask's shape.
        const Image* shape = LiveComponent<Image>(o);
        painter.BeginMask(shape ? shape->MakeDraw(box.rect, box.rotation, minScale)
                                : UiRectDraw{.rect = box.rect, .rotation = box.rotation});
    }
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        const Object* child = o.Child(i);
        if (child->ActiveInHierarchy())
            PaintNode(*child, ChildFrame(frame, *child, canvas), toScreen, painter, canvas);
    }
    if (cut) painter.EndMask();
    if (clip) painter.PopClip();
}

// --- occupied screen ------------------------------------------------------------------------

void CollectOccupied(const Object& o, const UiFrame& frame, const glm::mat3& toScreen,
                     const UiRect& clip, float maxArea, std::vector<UiRect>& out,
                     const Canvas* canvas) {
    // Returns before the children are visited, so nothing below the mask is reported either.
    if (LiveComponent<CutoutMask>(o)) return;  // the wipe: its cover is not a place on screen
    UiRect r = ScreenBounds(frame, toScreen);
    float x0 = std::max(clip.x, r.x), y0 = std::max(clip.y, r.y);
    float x1 = std::min(clip.x + clip.width, r.x + r.width);
    float y1 = std::min(clip.y + clip.height, r.y + r.height);
    // A rectangle beside the clip would get a negative size, hence the clamp: with a clip from 0
    // to 100 and an element from 120 to 170, x1 - x0 is 100 - 120 = -20 and the width becomes 0.
    UiRect shown{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    bool drawn = false;
    for (size_t i = 0; i < o.ComponentCount() && !drawn; ++i) {
        auto* g = ComponentAs<Graphic>(o.ComponentAt(i));
        // A graphic that is almost transparent does not occupy the screen, and neither does an
        // empty text; the loop goes on to the object's next graphic.
        if (!g || !g->Enabled() || g->DrawColor().a <= 0.02f) continue;
        auto* text = ComponentAs<Text>(g);
        drawn = !text || !text->text.empty();
    }
    // An element larger than maxArea is left out, but its children are still collected: a dimmed
    // backdrop is skipped while the panel on it is reported.
    if (drawn && shown.width > 0 && shown.height > 0 && shown.width * shown.height <= maxArea)
        out.push_back(shown);
    // Nested masks add up, because shown is already cut to the clip from above. Without a mask the
    // children may stick out of their parent and are cut by the outer clip.
    UiRect inner = LiveComponent<RectMask>(o) ? shown : clip;
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        const Object* child = o.Child(i);
        if (child->ActiveInHierarchy())
            CollectOccupied(*child, ChildFrame(frame, *child, canvas), toScreen, inner, maxArea,
                            out, canvas);
    }
}

// --- console lookup -------------------------------------------------------------------------

bool BoundTo(const std::vector<UiBinding>& list, std::string_view method) {
    return std::any_of(list.begin(), list.end(),
                       [&](const UiBinding& b) { return b.method == method; });
}

// Clips a rectangle to another (an empty one where they do not meet).
UiRect Intersect(const UiRect& clip, const UiRect& m) {
    float x0 = std::max(clip.x, m.x), y0 = std::max(clip.y, m.y);
    float x1 = std::min(clip.x + clip.width, m.x + m.width);
    float y1 = std::min(clip.y + clip.height, m.y + m.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// A control bound to one of the methods asked for, with the index of that method.
struct BoundControl {
    size_t method;
    UiControlLookup lookup;
};

// What a control lookup walks a canvas with.
struct ControlWalk {
    const Canvas* canvas;
    glm::mat3 toScreen;
    UiRect screen;
    std::span<const std::string_view> methods;
    std::vector<BoundControl>& out;
    // Tested against a component's Families() bits, so that most components are passed over
    // without a cast or a string comparison.
    unsigned controls = Button::FamilyBit() | PointerHandlers::FamilyBit();
};

// One object on the way down a canvas. Its frame and the clip of what lies under it are worked
// out only once a control at or under it asks: most of a canvas holds no control bound to the
// handler looked for, and the autoplay looks every few frames while a panel shows.
struct WalkNode {
    // Points at a node in the caller's stack frame. Nodes exist only while the recursion is inside
    // their subtree, so none may be stored for later.
    const WalkNode* up;  // nullptr at the canvas
    const Object& object;
    mutable std::optional<UiFrame> frame;  // not even zeroed at the many nodes never asked
    mutable std::optional<UiRect> inner;

    const UiFrame& Frame(const ControlWalk& w) const {
        // Asks the ancestors in turn until one has its frame cached, and each fills its own on the
        // way back. The root has no parent to ask, so its frame must be set before the walk
        // begins.
        if (!frame) frame = ChildFrame(up->Frame(w), object, w.canvas);
        return *frame;
    }
    // Clip is what cuts this object, Inner what cuts its children. An object's own RectMask
    // therefore shrinks Inner but never its own Clip.
    UiRect Clip(const ControlWalk& w) const { return up ? up->Inner(w) : w.screen; }
    const UiRect& Inner(const ControlWalk& w) const {
        // A live RectMask cuts what lies under it to its bounds.
        if (!inner)
            inner = LiveComponent<RectMask>(object)
                        ? Intersect(Clip(w), ScreenBounds(Frame(w), w.toScreen))
                        : Clip(w);
        return *inner;
    }
};

// Controls bound to any of the methods, in paint order, with their screen centres; one bound
// to several is listed once for each.
// Controls a press can reach: on the screen, and with their centre inside their masks (a card
// scrolled out of its list is not pressable until it is scrolled back).
void CollectControls(const WalkNode& node, const ControlWalk& w) {
    const Object& o = node.object;
    // The object's own controls are listed before those of its children, and children in sibling
    // order, which is the paint order that an index in a query counts by.
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        Component* c = o.ComponentAt(i);
        if (!c->Enabled() || !(c->Families() & w.controls)) continue;
        auto* button = ComponentAs<Button>(c);
        auto* handlers = ComponentAs<PointerHandlers>(c);
        auto bound = [&](std::string_view method) {
            return (button && button->interactable && BoundTo(button->onClick, method)) ||
                   (handlers && BoundTo(handlers->onPointerDown, method));
        };
        // The cheap question comes first: node.Frame and node.Clip work up through the ancestors
        // and are needed only for a control that matches.
        if (std::none_of(w.methods.begin(), w.methods.end(), bound)) continue;
        const UiFrame& frame = node.Frame(w);
        UiRect clip = node.Clip(w);
        UiRect r = ScreenBounds(frame, w.toScreen);
        // The centre is where a caller will press, so overlapping the clip is not enough. A button
        // from x = -60 to 40 is partly on screen, but its centre at -10 is not, and it is left
        // out.
        glm::vec2 centre = ScreenBox(frame, w.toScreen).rect.Center();
        bool onScreen = r.width > 0 && r.height > 0 && r.x < clip.x + clip.width &&
                        r.y < clip.y + clip.height && r.x + r.width > clip.x &&
                        r.y + r.height > clip.y;
        if (!onScreen || !clip.Contains(centre)) continue;
        for (size_t k = 0; k < w.methods.size(); ++k)
            if (bound(w.methods[k])) w.out.push_back({k, {.control = c, .screenCenter = centre}});
    }
    for (size_t i = 0; i < o.ChildCount(); ++i) {
        const Object* child = o.Child(i);
        if (!child->ActiveInHierarchy()) continue;
        CollectControls(WalkNode{.up = &node, .object = *child}, w);
    }
}

// Appends the matches canvas by canvas, so the caller's canvas order, bottom first, becomes the
// order of the result.
std::vector<BoundControl> BoundControls(const std::vector<Canvas*>& canvases, glm::vec2 screen,
                                        std::span<const std::string_view> methods) {
    std::vector<BoundControl> found;
    for (Canvas* c : canvases) {
        ControlWalk walk{.canvas = LayingOut(*c),
                         .toScreen = c->CanvasToScreenMatrix(),
                         .screen = {0, 0, screen.x, screen.y},
                         .methods = methods,
                         .out = found};
        WalkNode root{.up = nullptr, .object = c->GetObject()};
        // Seeds the cache that the nodes below build their frames from; without it, Frame() would
        // follow the root's null parent.
        root.frame = c->RootFrame();
        CollectControls(root, walk);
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
    // Removing the canvas before appending it keeps it listed once and moves it to the end, so
    // re-enabling a canvas puts it on top of others with an equal sortOrder. Handles of destroyed
    // canvases are dropped in the same pass.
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
    // The sort has to be stable: canvases with equal sortOrder must keep the order in which they
    // were added.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
    return out;
}

Object* UiSystem::HitTest(glm::vec2 screenPoint) const {
    std::vector<Canvas*> canvases = SortedCanvases();
    // From the last painted to the first, so the topmost canvas answers first. The point is
    // converted anew for each canvas, since each has its own scale.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        Canvas* c = *it;
        if (Object* hit = HitNode(c->GetObject(), c->RootFrame(), c->ScreenToCanvas(screenPoint),
                                  LayingOut(*c)))
            return hit;
    }
    return nullptr;
}

UiPointTest UiSystem::TestPoint(glm::vec2 screenPoint) const {
    UiPointTest t;
    // Uses the same hit test and climb as Press, so the answer matches what a real press at this
    // point would pick.
    t.hit = HitTest(screenPoint);
    t.pressTarget = FindUp(t.hit, IsPressTarget);
    t.dragTarget = FindUp(t.hit, IsDragTarget);
    return t;
}

// --- pointer routing ------------------------------------------------------------------------

UiSystem::Track& UiSystem::TrackFor(int id) {
    for (Track& t : tracks_)
        if (t.id == id) return t;
    // Growing the vector can move the tracks, so a reference returned earlier must not be used
    // after a new pointer has been added.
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
    // A pointer that is up usually has no track left, hence the null check.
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
    // Comes before the early return, so that a button press from the pointer's previous input is
    // forgotten even when the pointer is now idle.
    std::erase(buttonPresses_, s.id);
    // A pointer that is up and was not pressed this frame has nothing to release or press.
    if (!FindTrack(s.id) && !s.down && !s.wentDown) return;
    Track& t = TrackFor(s.id);
    // Catches objects hidden or destroyed since the last LateFrame, so that the steps below do not
    // move or click a press whose object is gone.
    ReleaseHidden(t);
    t.frameDelta = glm::vec2(0.0f);
    // Releasing comes before pressing, so a finger that lifted and came down again within one
    // frame ends its old press first: held with wentUp and down both set gives Release, then
    // Press. With down unset and wentDown set, a second Release follows and both taps are
    // complete.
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
    // Replaces the whole track, including its lists of owed events, so it must run only when the
    // previous press and drag have been closed.
    t = Track{.id = t.id, .held = true, .position = position, .pressPosition = position};
    t.pressObject = Ref<Object>(FindUp(hit, IsPressTarget));
    t.dragObject = Ref<Object>(FindUp(hit, IsDragTarget));
    t.eligibleForClick = bool(t.pressObject);
    if (t.pressObject) {
        ++landing_.presses;
        landing_.pressed = t.pressObject;
    }
    // Asks just whether there is a Button, not whether it is interactable, so game code leaves a
    // tap on a switched-off button alone as well.
    if (Object* o = t.pressObject.Get(); o && o->GetComponent<Button>())
        buttonPresses_.push_back(t.id);
    // The list is stored before the handlers run: exactly these listeners are owed an OnPointerUp,
    // whatever gets enabled or disabled meanwhile.
    t.pressed = ListenersOn<UiPointerListener>(t.pressObject.Get());
    PointerEventData e = EventFor(t);
    Deliver<UiPointerListener>(t.pressed, [&](UiPointerListener& l) { l.OnPointerDown(e); });
    // Comes after the handlers, so a button that its own handler made non-interactable does not
    // take the pressed tint.
    ShowPressed(t, true);
}

void UiSystem::Move(Track& t, glm::vec2 position) {
    glm::vec2 delta = position - t.position;
    t.position = position;
    // Added up rather than assigned; ProcessInput sets it to zero at the start of the pointer's
    // input step.
    t.frameDelta += delta;
    bool moved = delta != glm::vec2(0.0f);
    if (t.dragObject && !t.dragStarted && moved) {
        bool threshold = true;
        // A single listener that declines the threshold is enough to start the drag at the first
        // movement, for all listeners on the object.
        for (const auto& held : ListenersOn<UiDragListener>(t.dragObject.Get()))
            if (!held.listener->UseDragThreshold()) threshold = false;
        // Measured from the press position, not from the last step. With a threshold of 10 and
        // steps of 4 pixels in a line, the distances are 4, 8 and 12, so the third step begins the
        // drag; its events carry that step's delta of 4, not the 12 covered so far.
        if (!threshold || glm::distance(position, t.pressPosition) >= dragThreshold_) BeginDrag(t);
    } else if (t.dragStarted && moved) {
        PointerEventData e = EventFor(t);
        Deliver<UiDragListener>(t.dragging, [&](UiDragListener& l) { l.OnDrag(e); });
    }
    // Only buttons show whether the pointer is still over them; a thumb on the joystick needs no
    // hit test, and neither does a still pointer.
    bool showsPress = std::any_of(t.pressed.begin(), t.pressed.end(),
                                  [](const UiListenerRef<UiPointerListener>& held) {
                                      return ComponentAs<Button>(held.component.Get()) != nullptr;
                                  });
    if (t.pressObject && moved && showsPress)
        ShowPressed(t, ObjectIsUnder(HitTest(position), t.pressObject.Get()));
}

void UiSystem::BeginDrag(Track& t) {
    // A drag taken by another object ends the press: swiping across buttons clicks nothing.
    if (t.pressObject != t.dragObject) CancelPress(t);
    t.dragStarted = true;
    // Taken after CancelPress, whose handlers may have changed the object. From here on the list
    // is fixed, so those who get OnBeginDrag are the ones who get OnDrag and OnEndDrag.
    t.dragging = ListenersOn<UiDragListener>(t.dragObject.Get());
    PointerEventData e = EventFor(t);
    Deliver<UiDragListener>(t.dragging, [&](UiDragListener& l) { l.OnBeginDrag(e); });
    Deliver<UiDragListener>(t.dragging, [&](UiDragListener& l) { l.OnDrag(e); });
}

void UiSystem::CancelPress(Track& t) {
    // Must come first, as it finds the buttons through t.pressed, which is emptied next.
    ShowPressed(t, false);
    // The owed listeners are moved out and the track is cleared before anyone is called. A second
    // CancelPress for the same press then finds an empty list, and no listener gets OnPointerUp
    // twice.
    auto owed = std::move(t.pressed);
    t.pressed.clear();
    t.pressObject.Reset();
    t.eligibleForClick = false;
    PointerEventData e = EventFor(t);
    Deliver<UiPointerListener>(owed, [&](UiPointerListener& l) { l.OnPointerUp(e); });
}

void UiSystem::EndDrag(Track& t) {
    // Same pattern as CancelPress: the track is cleared first, so a drag cannot be ended twice.
    auto owed = std::move(t.dragging);
    t.dragging.clear();
    t.dragStarted = false;
    t.dragObject.Reset();
    PointerEventData e = EventFor(t);
    Deliver<UiDragListener>(owed, [&](UiDragListener& l) { l.OnEndDrag(e); });
}

void UiSystem::Release(Track& t, glm::vec2 position) {
    // The last step counts as movement: it may deliver a final OnDrag, or even begin a drag that
    // takes the press away and with it the click.
    if (position != t.position) Move(t, position);
    // CancelPress clears both of these, so they are copied first; yet they must be read after
    // Move, which can cancel the press.
    Ref<Object> pressObject = t.pressObject;
    bool eligible = t.eligibleForClick;
    CancelPress(t);
    // Checked after OnPointerUp has run, since a handler may have destroyed or hidden the object.
    // Comparing press targets rather than hits lets a press on a button's label and a release on
    // its image count as a click.
    if (eligible && pressObject && FindUp(HitTest(position), IsPressTarget) == pressObject.Get()) {
        ++landing_.clicks;
        landing_.clicked = pressObject;
        PointerEventData e = EventFor(t);
        Deliver<UiClickListener>(ListenersOn<UiClickListener>(pressObject.Get()),
                                 [&](UiClickListener& l) { l.OnPointerClick(e); });
    }
    // OnEndDrag comes last, after OnPointerUp and the click. The pointer still counts as held in
    // all of these handlers.
    if (t.dragStarted) EndDrag(t);
    t.held = false;
    t.dragObject.Reset();
}

void UiSystem::ReleaseHidden(Track& t) {
    if (!t.held) return;
    // Raw() tells a press whose object has been destroyed from one that landed on nothing; the
    // first is cancelled, the second left alone. The pointer itself stays held, so it cannot press
    // something else until it has been up.
    if (t.pressObject.Raw() && !(t.pressObject && t.pressObject->ActiveInHierarchy()))
        CancelPress(t);
    if (t.dragStarted && !(t.dragObject && t.dragObject->ActiveInHierarchy())) EndDrag(t);
}

void UiSystem::ShowPressed(Track& t, bool inside) {
    for (const UiListenerRef<UiPointerListener>& held : t.pressed)
        if (auto* b = ComponentAs<Button>(held.component.Get()))
            b->SetPressed(inside && b->interactable);
}

void UiSystem::LateFrame(float) {
    for (Track& t : tracks_) ReleaseHidden(t);
}

void UiSystem::NotifyClick(Button& button) {
    // The hook is optional, and calling an empty std::function would throw.
    if (clickHook_) clickHook_(button);
}

// --- painting and queries -------------------------------------------------------------------

std::vector<UiRect> UiSystem::OccupiedRects() const {
    std::vector<UiRect> out;
    const UiRect screen{0, 0, screenSize_.x, screenSize_.y};
    // On a 1920 x 1080 screen the limit is 1,658,880 square pixels: a 1920 x 900 backdrop
    // (1,728,000) is left out, a 1920 x 800 panel (1,536,000) is kept.
    const float maxArea = 0.8f * screen.width * screen.height;
    for (Canvas* c : SortedCanvases())
        CollectOccupied(c->GetObject(), c->RootFrame(), c->CanvasToScreenMatrix(), screen, maxArea,
                        out, LayingOut(*c));
    return out;
}

UiRect UiSystem::SafeRect() const {
    // Negative insets count as 0. A width of 1920 with insets of 100 and 50 gives x = 100 and w =
    // 1770; with 1500 and 600 the difference is -180, so the width becomes 0.
    float w = std::max(
        0.0f, screenSize_.x - std::max(0.0f, insets_.left) - std::max(0.0f, insets_.right));
    float h = std::max(
        0.0f, screenSize_.y - std::max(0.0f, insets_.top) - std::max(0.0f, insets_.bottom));
    return {std::min(std::max(0.0f, insets_.left), screenSize_.x),
            std::min(std::max(0.0f, insets_.top), screenSize_.y), w, h};
}

void UiSystem::Paint(UiPainter& painter, int screenWidth, int screenHeight) {
    // Set before the canvases are asked for frames and matrices, because they scale to this size.
    // Input and lookups use it too until it is next changed.
    screenSize_ = {float(screenWidth), float(screenHeight)};
    for (Canvas* c : SortedCanvases())
        PaintNode(c->GetObject(), c->RootFrame(), c->CanvasToScreenMatrix(), painter,
                  LayingOut(*c));
}

UiControlLookup UiSystem::FindControl(std::string_view query) const {
    std::string_view method = query;
    size_t index = 0;
    // "Shop.Buy#2" splits into the method "Shop.Buy" and index 2, the third match. Without '#' the
    // index stays 0.
    if (size_t hash = query.find('#'); hash != std::string_view::npos) {
        method = query.substr(0, hash);
        std::string_view digits = query.substr(hash + 1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
        // Requiring the parse to end at the last character rejects "#2x"; "#", "#-1" and numbers
        // too large for size_t fail here as well.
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
    // Results line up with methods by position, so a method asked for twice is answered in both
    // places.
    std::vector<UiControlLookup> first(methods.size());
    std::vector<size_t> count(methods.size(), 0);
    // Matches arrive in paint order, so the first one seen for a method is the one FindControl
    // would return for index 0.
    for (BoundControl& b : BoundControls(SortedCanvases(), screenSize_, methods))
        if (count[b.method]++ == 0) first[b.method] = std::move(b.lookup);
    for (size_t k = 0; k < methods.size(); ++k)
        if (count[k] == 0) first[k].error = NotFound(methods[k], 0, 0);
    return first;
}

}  // namespace hs
