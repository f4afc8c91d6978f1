#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/engine.h"
#include "engine/ui/ui_system.h"

namespace hs {

namespace {

glm::vec2 Apply(const glm::mat3& m, glm::vec2 p) {
    return glm::vec2(m * glm::vec3(p, 1.0f));
}

glm::mat3 Affine(glm::vec2 translate, float radians, glm::vec2 scale) {
    // Most elements are not turned: cos 0 is 1 and sin of a zero is that zero.
    bool turned = radians != 0.0f;
    float c = turned ? std::cos(radians) : 1.0f, s = turned ? std::sin(radians) : radians;
    glm::mat3 m(1.0f);
    m[0] = glm::vec3(c * scale.x, s * scale.x, 0.0f);
    m[1] = glm::vec3(-s * scale.y, c * scale.y, 0.0f);
    m[2] = glm::vec3(translate, 1.0f);
    return m;
}

// Angle about z of a rotation, from where it takes the x axis.
float ZAngle(const glm::quat& q) {
    // Most elements are not turned: with no axis part the rotation takes x to exactly (1, +0, 0)
    // for any finite w, whose angle is +0.
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && std::isfinite(q.w)) return 0.0f;
    glm::vec3 x = q * glm::vec3(1.0f, 0.0f, 0.0f);
    return std::atan2(x.y, x.x);
}

// The top-most object carrying a Canvas at or above o: it lays out the whole tree.
const Object* TopCanvasObject(const Object& o) {
    const Object* found = nullptr;
    for (const Object* at = &o; at; at = at->Parent())
        if (at->GetComponent<Canvas>()) found = at;
    return found;
}

// Where the anchors put an element's pivot, and the anchors' span, in the parent's frame.
void AnchorPlacement(const RectTransform& rt, const UiFrame& parent, glm::vec2& anchorPoint,
                     glm::vec2& span) {
    glm::vec2 size = parent.max - parent.min;
    glm::vec2 aMin = parent.min + rt.anchorMin * size;
    glm::vec2 aMax = parent.min + rt.anchorMax * size;
    span = aMax - aMin;
    anchorPoint = glm::mix(aMin, aMax, rt.pivot);
}

// The frame of child in its parent's frame, given the safe areas on the child and on its
// parent (nullptr: none) and the canvas laying the tree out.
UiFrame PlaceChild(const UiFrame& parentFrame, const Object& child, const SafeArea* own,
                   const SafeArea* up, const Canvas* canvas) {
    UiFrame parent = parentFrame;
    if (own && own->Enabled() && own->placeSelf)
        parent = own->ChildArea(parentFrame, canvas);
    else if (up && up->Enabled() && !up->placeSelf)
        parent = up->ChildArea(parentFrame, canvas);
    const RectTransform* rt = child.GetComponent<RectTransform>();
    return rt ? rt->PlacedIn(parent) : parent;
}

UiFrame ParentFrame(const Object& o) {
    const Object* parent = o.Parent();
    if (!parent) return {};
    return ComputeFrame(*parent, nullptr);
}

}  // namespace

// --- frames ---------------------------------------------------------------------------------

glm::vec2 UiFrame::CanvasCenter() const {
    return Apply(toCanvas, (min + max) * 0.5f);
}

bool UiFrame::ToLocal(glm::vec2 canvasPoint, glm::vec2& local) const {
    if (std::abs(glm::determinant(toCanvas)) < 1e-12f) return false;
    local = Apply(glm::inverse(toCanvas), canvasPoint);
    return true;
}

bool UiFrame::Contains(glm::vec2 canvasPoint) const {
    glm::vec2 local;
    if (!ToLocal(canvasPoint, local)) return false;
    return local.x >= min.x && local.y >= min.y && local.x <= max.x && local.y <= max.y;
}

UiFrame ChildFrame(const UiFrame& parentFrame, const Object& child) {
    const Object* top = TopCanvasObject(child);
    return ChildFrame(parentFrame, child, top ? top->GetComponent<Canvas>() : nullptr);
}

UiFrame ChildFrame(const UiFrame& parentFrame, const Object& child, const Canvas* canvas) {
    const Object* up = child.Parent();
    return PlaceChild(parentFrame, child, child.GetComponent<SafeArea>(),
                      up ? up->GetComponent<SafeArea>() : nullptr, canvas);
}

UiFrame ComputeFrame(const Object& object, const Canvas** canvas) {
    // One walk up for the path and the top-most canvas on it (it lays out the whole tree); UI
    // trees sit near the scene's roots, so the path rarely needs the heap.
    constexpr size_t kShallow = 16;
    const Object* shallow[kShallow];
    std::vector<const Object*> deep;
    size_t depth = 0, below = 0;  // below: how many objects of the path lie under the canvas
    const Canvas* topCanvas = nullptr;
    for (const Object* at = &object; at; at = at->Parent(), ++depth) {
        if (depth == kShallow) deep.assign(shallow, shallow + kShallow);
        if (depth < kShallow)
            shallow[depth] = at;
        else
            deep.push_back(at);
        if (const Canvas* c = at->GetComponent<Canvas>()) topCanvas = c, below = depth;
    }
    if (canvas) *canvas = topCanvas;
    const Object* const* path = depth <= kShallow ? shallow : deep.data();
    if (!topCanvas) below = depth;
    UiFrame frame = topCanvas ? topCanvas->RootFrame() : UiFrame{};
    // Each object's safe area is also its child's parent's: looked up once on the way down.
    const SafeArea* upSafe = below < depth ? path[below]->GetComponent<SafeArea>() : nullptr;
    for (size_t i = below; i-- > 0;) {
        const SafeArea* ownSafe = path[i]->GetComponent<SafeArea>();
        frame = PlaceChild(frame, *path[i], ownSafe, upSafe, topCanvas);
        upSafe = ownSafe;
    }
    return frame;
}

UiScreenBox ScreenBox(const UiFrame& frame, const glm::mat3& canvasToScreen) {
    glm::mat3 m = canvasToScreen * frame.toCanvas;
    glm::vec2 ax(m[0]), ay(m[1]);
    UiScreenBox box;
    box.scale = {glm::length(ax), glm::length(ay)};
    glm::vec2 size = glm::abs(frame.max - frame.min) * box.scale;
    glm::vec2 center = Apply(m, (frame.min + frame.max) * 0.5f);
    box.rect = {center.x - size.x * 0.5f, center.y - size.y * 0.5f, size.x, size.y};
    // Screen y points down, so a counter-clockwise turn takes x to (cos, -sin).
    box.rotation = (box.scale.x > 0) ? glm::degrees(std::atan2(-ax.y, ax.x)) : 0.0f;
    if (std::abs(box.rotation) < 1e-4f) box.rotation = 0.0f;
    return box;
}

UiRect ScreenBounds(const UiFrame& frame, const glm::mat3& canvasToScreen) {
    glm::mat3 m = canvasToScreen * frame.toCanvas;
    glm::vec2 corners[4] = {Apply(m, frame.min), Apply(m, {frame.max.x, frame.min.y}),
                            Apply(m, frame.max), Apply(m, {frame.min.x, frame.max.y})};
    glm::vec2 lo = corners[0], hi = corners[0];
    for (glm::vec2 c : corners) lo = glm::min(lo, c), hi = glm::max(hi, c);
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// --- Canvas ---------------------------------------------------------------------------------

void Canvas::Fields(FieldVisitor& v) {
    v("referenceResolution", referenceResolution);
    v("matchWidthOrHeight", matchWidthOrHeight);
    v("sortOrder", sortOrder);
}

void Canvas::OnEnable() {
    if (auto* ui = GetEngine().GetService<UiSystem>()) ui->AddCanvas(this);
}

void Canvas::OnDisable() {
    if (auto* ui = GetEngine().GetService<UiSystem>()) ui->RemoveCanvas(this);
}

float Canvas::ScaleFactorFor(glm::vec2 screen) const {
    // Frames of UI elements ask for it many times a frame with the same window: the last answer
    // is kept with what it was worked out from.
    if (screen == scaleFor_.screen && referenceResolution == scaleFor_.reference &&
        matchWidthOrHeight == scaleFor_.match)
        return scaleFor_.factor;
    float factor = 1.0f;
    // A minimised window or a zero reference would divide by zero below; 1 is harmless.
    if (!(screen.x <= 0 || screen.y <= 0 || referenceResolution.x <= 0 ||
          referenceResolution.y <= 0)) {
        float byWidth = std::log2(screen.x / referenceResolution.x);
        float byHeight = std::log2(screen.y / referenceResolution.y);
        factor = std::exp2(glm::mix(byWidth, byHeight, std::clamp(matchWidthOrHeight, 0.0f, 1.0f)));
    }
    scaleFor_ = {screen, referenceResolution, matchWidthOrHeight, factor};
    return factor;
}

glm::vec2 Canvas::ScreenSize() const {
    auto* ui = GetEngine().GetService<UiSystem>();
    return ui ? ui->ScreenSize() : referenceResolution;
}

float Canvas::ScaleFactor() const {
    return ScaleFactorFor(ScreenSize());
}

glm::vec2 Canvas::Size() const {
    glm::vec2 screen = ScreenSize();
    return screen / ScaleFactorFor(screen);
}

UiFrame Canvas::RootFrame() const {
    return {.toCanvas = glm::mat3(1.0f), .min = {0, 0}, .max = Size()};
}

glm::mat3 Canvas::CanvasToScreenMatrix() const {
    glm::vec2 screen = ScreenSize();
    float s = ScaleFactorFor(screen);
    glm::mat3 m(1.0f);
    m[0] = {s, 0, 0};
    m[1] = {0, -s, 0};
    m[2] = {0, screen.y, 1};
    return m;
}

glm::vec2 Canvas::CanvasToScreen(glm::vec2 p) const {
    return Apply(CanvasToScreenMatrix(), p);
}

glm::vec2 Canvas::ScreenToCanvas(glm::vec2 p) const {
    glm::vec2 screen = ScreenSize();
    float s = ScaleFactorFor(screen);
    return {p.x / s, (screen.y - p.y) / s};
}

glm::vec2 Canvas::ScreenToCanvasDelta(glm::vec2 d) const {
    return glm::vec2(d.x, -d.y) / ScaleFactor();
}

bool Canvas::IsRoot() const {
    for (const Object* at = GetObject().Parent(); at; at = at->Parent())
        if (at->GetComponent<Canvas>()) return false;
    return true;
}

UiFrame Canvas::SafeFrame(bool withoutBand) const {
    // RootFrame, ScaleFactor and ScreenSize in one: every frame of a safe area's children asks.
    auto* ui = GetEngine().GetService<UiSystem>();
    glm::vec2 screen = ui ? ui->ScreenSize() : referenceResolution;
    float s = ScaleFactorFor(screen);
    UiFrame frame{.toCanvas = glm::mat3(1.0f), .min = {0, 0}, .max = screen / s};
    if (!ui) return frame;
    UiRect safe = ui->SafeRect();  // pixels, y down
    frame.min = {safe.x / s, (screen.y - safe.y - safe.height) / s};
    frame.max = {(safe.x + safe.width) / s, (screen.y - safe.y) / s};
    const UiReservedBand& band = ui->ReservedBand();
    if (withoutBand && band.height > 0) {
        if (band.top)
            frame.max.y = std::max(frame.min.y, frame.max.y - band.height);
        else
            frame.min.y = std::min(frame.max.y, frame.min.y + band.height);
    }
    return frame;
}

// --- SafeArea -------------------------------------------------------------------------------

void SafeArea::Fields(FieldVisitor& v) {
    v("reserveBand", reserveBand);
    v("placeSelf", placeSelf);
    v("minSize", minSize);
}

UiFrame SafeArea::ChildArea(const UiFrame& own) const {
    const Object* top = TopCanvasObject(GetObject());
    return ChildArea(own, top ? top->GetComponent<Canvas>() : nullptr);
}

UiFrame SafeArea::ChildArea(const UiFrame& own, const Canvas* canvas) const {
    if (!canvas) return own;
    UiFrame safe = canvas->SafeFrame(reserveBand);
    AreaInputs from{.own = own, .safeMin = safe.min, .safeMax = safe.max, .minSize = minSize};
    static_assert(sizeof(AreaInputs) == 19 * sizeof(float), "compared as bytes: no padding");
    if (areaOnce_ && std::memcmp(&from, &areaFrom_, sizeof from) == 0) return area_;
    areaFrom_ = from;
    area_ = AreaIn(own, safe);
    areaOnce_ = true;
    return area_;
}

UiFrame SafeArea::AreaIn(const UiFrame& own, const UiFrame& safe) const {
    // Both corners through one inverse (what ToLocal works out for each).
    if (std::abs(glm::determinant(own.toCanvas)) < 1e-12f) return own;
    glm::mat3 inverse = glm::inverse(own.toCanvas);
    glm::vec2 a = Apply(inverse, safe.min), b = Apply(inverse, safe.max);
    glm::vec2 lo = glm::min(a, b), hi = glm::max(a, b), size = hi - lo;
    float s = 1.0f;
    if (minSize.x > 0 && size.x < minSize.x) s = std::min(s, size.x / minSize.x);
    if (minSize.y > 0 && size.y < minSize.y) s = std::min(s, size.y / minSize.y);
    if (s >= 1.0f || s <= 0.0f) return {.toCanvas = own.toCanvas, .min = lo, .max = hi};
    // The area is centred on the safe rectangle and scaled about its centre.
    glm::vec2 c = (lo + hi) * 0.5f;
    glm::mat3 m(1.0f);
    m[0] = {s, 0, 0};
    m[1] = {0, s, 0};
    m[2] = {c.x, c.y, 1};
    return {.toCanvas = own.toCanvas * m, .min = -size / (2 * s), .max = size / (2 * s)};
}

// --- RectTransform --------------------------------------------------------------------------

void RectTransform::Fields(FieldVisitor& v) {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
}

Canvas* RectTransform::RootCanvas() const {
    const Object* top = TopCanvasObject(GetObject());
    return top ? top->GetComponent<Canvas>() : nullptr;
}

UiFrame RectTransform::PlacedIn(const UiFrame& area) const {
    const Object& o = GetObject();
    glm::vec3 scale = o.LocalScale();
    Placement from{.area = area,
                   .anchorMin = anchorMin,
                   .anchorMax = anchorMax,
                   .pivot = pivot,
                   .anchoredPosition = anchoredPosition,
                   .sizeDelta = sizeDelta,
                   .scale = {scale.x, scale.y},
                   .rotation = o.LocalRotation()};
    // Bit for bit the same inputs give the same frame (NaNs and signed zeros included).
    static_assert(sizeof(Placement) == 29 * sizeof(float), "compared as bytes: no padding");
    if (placedOnce_ && std::memcmp(&from, &placedFrom_, sizeof from) == 0) return placed_;
    glm::vec2 anchorPoint, span;
    AnchorPlacement(*this, area, anchorPoint, span);
    glm::vec2 size = span + sizeDelta;
    UiFrame f;
    f.toCanvas =
        area.toCanvas * Affine(anchorPoint + anchoredPosition, ZAngle(from.rotation), from.scale);
    f.min = -pivot * size;
    f.max = (glm::vec2(1.0f) - pivot) * size;
    placedFrom_ = from;
    placed_ = f;
    placedOnce_ = true;
    return f;
}

UiFrame RectTransform::Frame() const {
    return ComputeFrame(GetObject(), nullptr);
}

glm::vec2 RectTransform::Size() const {
    UiFrame f = Frame();
    return f.max - f.min;
}

void RectTransform::SetSize(glm::vec2 size) {
    glm::vec2 anchorPoint, span;
    AnchorPlacement(*this, ParentFrame(GetObject()), anchorPoint, span);
    sizeDelta = size - span;
}

UiRect RectTransform::ScreenRect() const {
    const Canvas* canvas = nullptr;
    UiFrame f = ComputeFrame(GetObject(), &canvas);
    return canvas ? ScreenBounds(f, canvas->CanvasToScreenMatrix()) : UiRect{};
}

glm::vec2 RectTransform::ScreenCenter() const {
    const Canvas* canvas = nullptr;
    UiFrame f = ComputeFrame(GetObject(), &canvas);
    return canvas ? canvas->CanvasToScreen(f.CanvasCenter()) : glm::vec2(0.0f);
}

bool RectTransform::ContainsScreenPoint(glm::vec2 p) const {
    const Canvas* canvas = nullptr;
    UiFrame f = ComputeFrame(GetObject(), &canvas);
    return canvas && f.Contains(canvas->ScreenToCanvas(p));
}

glm::vec2 RectTransform::ScreenToLocal(glm::vec2 p) const {
    const Canvas* canvas = nullptr;
    UiFrame f = ComputeFrame(GetObject(), &canvas);
    glm::vec2 local(0.0f);
    if (canvas) (void)f.ToLocal(canvas->ScreenToCanvas(p), local);
    return local;
}

glm::vec2 RectTransform::CanvasPosition() const {
    return Apply(Frame().toCanvas, {0.0f, 0.0f});
}

void RectTransform::SetCanvasPosition(glm::vec2 canvasPoint) {
    UiFrame parent = ParentFrame(GetObject());
    glm::vec2 inParent;
    if (!parent.ToLocal(canvasPoint, inParent)) return;  // a collapsed parent has no inverse
    glm::vec2 anchorPoint, span;
    AnchorPlacement(*this, parent, anchorPoint, span);
    anchoredPosition = inParent - anchorPoint;
}

}  // namespace hs
