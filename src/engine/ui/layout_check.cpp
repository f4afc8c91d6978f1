/*
 * Walks each canvas's object tree once in paint order and collects texts, controls, pointer
 * blockers and cards with the shapes they cover on screen. Faults that need only the text itself
 * are reported during that walk. The others wait until it ends, because whether an element is
 * hidden depends on blockers drawn after it. What is still visible is then tested against the safe
 * area and the banner's band, and finally pair by pair for overlaps.
 */
#include "engine/ui/layout_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "engine/ui/ui_system.h"

namespace hs {

namespace {

// A box on screen: four corners in order, pixels, y down.
struct Quad {
    glm::vec2 p[4];
};

// The corners go round the box, so p[0]-p[1] and p[1]-p[2] are its two edge directions. Depth and
// Covers rely on this order: opposite sides are parallel, so two normals describe the whole box
// even when it is turned.
Quad QuadOf(const glm::mat3& m, glm::vec2 lo, glm::vec2 hi) {
    auto at = [&](float x, float y) { return glm::vec2(m * glm::vec3(x, y, 1.0f)); };
    return {{at(lo.x, lo.y), at(hi.x, lo.y), at(hi.x, hi.y), at(lo.x, hi.y)}};
}

Quad QuadOf(const UiRect& r) {
    return {
        {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}}};
}

// For a turned box this is larger than the box itself: a 100 x 100 square at 45 degrees gives
// about 141 x 141.
UiRect BoundsOf(const Quad& q) {
    glm::vec2 lo = q.p[0], hi = q.p[0];
    for (glm::vec2 c : q.p) lo = glm::min(lo, c), hi = glm::max(hi, c);
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

std::optional<UiRect> Intersect(const UiRect& a, const UiRect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width),
          y1 = std::min(a.y + a.height, b.y + b.height);
    // Boxes that merely touch count as apart: 0..10 and 10..20 give x0 = x1 = 10 and no result. A
    // returned rectangle therefore has a positive width and height.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return UiRect{x0, y0, x1 - x0, y1 - y0};
}

// How deep two boxes (parallelograms) reach into each other: the smallest overlap of their
// projections over both boxes' edge normals; <= 0 when they are apart.
float Depth(const Quad& a, const Quad& b) {
    float best = std::numeric_limits<float>::max();
    // Separating axis test. Boxes that share 5 px across and 40 px down give 5, the shortest push
    // that would part them.
    for (const Quad* q : {&a, &b}) {
        for (int i = 0; i < 2; ++i) {
            glm::vec2 edge = q->p[i + 1] - q->p[i];
            // An edge without length has no normal to project on; a collapsed box counts as not
            // overlapping.
            if (glm::length(edge) < 1e-4f) return 0.0f;
            glm::vec2 n = glm::normalize(glm::vec2(-edge.y, edge.x));
            float aLo = 1e30f, aHi = -1e30f, bLo = 1e30f, bHi = -1e30f;
            for (glm::vec2 c : a.p)
                aLo = std::min(aLo, glm::dot(c, n)), aHi = std::max(aHi, glm::dot(c, n));
            for (glm::vec2 c : b.p)
                bLo = std::min(bLo, glm::dot(c, n)), bHi = std::max(bHi, glm::dot(c, n));
            // The shared stretch on this axis, negative when there is a gap. One axis with a gap
            // is enough to make the result negative.
            best = std::min(best, std::min(aHi, bHi) - std::max(aLo, bLo));
        }
    }
    return best;
}

// True when every corner of inner lies inside outer (give or take the tolerance).
bool Covers(const Quad& outer, const Quad& inner, float tolerance) {
    // A parallelogram is where the two strips between its opposite sides cross, so a corner within
    // both strips is inside. The normals have unit length, which keeps the tolerance in pixels.
    for (int i = 0; i < 2; ++i) {
        glm::vec2 edge = outer.p[i + 1] - outer.p[i];
        if (glm::length(edge) < 1e-4f) return false;
        glm::vec2 n = glm::normalize(glm::vec2(-edge.y, edge.x));
        float lo = 1e30f, hi = -1e30f;
        for (glm::vec2 c : outer.p)
            lo = std::min(lo, glm::dot(c, n)), hi = std::max(hi, glm::dot(c, n));
        for (glm::vec2 c : inner.p) {
            float d = glm::dot(c, n);
            if (d < lo - tolerance || d > hi + tolerance) return false;
        }
    }
    return true;
}

// The search starts at the object itself, so an object counts as under itself. That keeps a text
// and a control on one object from being reported as overlapping.
bool IsUnder(const Object* o, const Object* ancestor) {
    for (; o; o = o->Parent())
        if (o == ancestor) return true;
    return false;
}

template <class T>
const T* Live(const Object& o) {
    const T* c = o.GetComponent<T>();
    return c && c->Enabled() ? c : nullptr;
}

// Button and Slider are tested before the listener interfaces, so one that is not interactable is
// not let in through an interface it may also implement. The loop then goes on, since another
// component can still make the object a control.
bool IsControl(const Object& o) {
    for (size_t i = 0; i < o.ComponentCount(); ++i) {
        const Component* c = o.ComponentAt(i);
        if (!c->Enabled()) continue;
        if (auto* b = dynamic_cast<const Button*>(c)) {
            if (b->interactable) return true;
        } else if (auto* s = dynamic_cast<const Slider*>(c)) {
            if (s->interactable) return true;
        } else if (dynamic_cast<const UiClickListener*>(c) ||
                   dynamic_cast<const UiPointerListener*>(c)) {
            return true;
        }
    }
    return false;
}

// One element the checks look at.
struct Element {
    const Object* object = nullptr;
    const Canvas* canvas = nullptr;
    const Object* onTop = nullptr;  // nearest LayoutOnTop at or above
    int order = 0;                  // paint order
    Quad shape{};                   // what it covers on screen (a text: its lines)
    bool clipped = false;           // under a mask: shape is the visible part
};

struct Walk {
    const LayoutCheckOptions& options;
    glm::vec2 screen;
    // CheckLayout keeps pointers into these lists, so nothing may be added to texts, controls or
    // cards once the walk is done. Report grows only problems.
    std::vector<Element> texts, controls, blockers, cards;
    std::vector<LayoutProblem> problems;
    int order = 0;

    void Report(LayoutProblem::Kind kind, const Object& o, std::string detail,
                const Object* other = nullptr) {
        problems.push_back({kind, o.Path(), other ? other->Path() : "", std::move(detail)});
    }

    // The mask and marker state is passed by value, so what one object sets reaches its subtree
    // and not its siblings. A cutout applies already to the object's own image, which is therefore
    // neither blocker nor card; a RectMask narrows the clip only after the object itself was
    // handled.
    void Visit(const Object& o, const UiFrame& frame, const glm::mat3& toScreen,
               std::optional<UiRect> clip, bool underCut, const Object* onTop,
               const Canvas* canvas) {
        if (Live<LayoutOnTop>(o)) onTop = &o;
        const CutoutMask* cut = Live<CutoutMask>(o);
        underCut = underCut || cut;
        // Taken before the children are visited, so a parent has a lower number than its subtree,
        // as it is painted first.
        const int here = order++;
        glm::mat3 m = toScreen * frame.toCanvas;
        UiScreenBox box = ScreenBox(frame, toScreen);
        // An element under half a pixel in either direction is not collected, but its children are
        // still visited.
        bool sized = box.rect.width > 0.5f && box.rect.height > 0.5f;
        Element base{&o, canvas, onTop, here, QuadOf(m, frame.min, frame.max), false};
        if (sized && Visible(base, clip)) {
            // A control covering another is an overlap, not a cover.
            const bool control = IsControl(o);
            if (const Image* img = Live<Image>(o);
                img && img->raycastTarget && !underCut && !control)
                blockers.push_back(base);
            if (const Text* text = Live<Text>(o)) VisitText(*text, base, frame, m, box, clip);
            if (control) controls.push_back(base);
            // A card or pill: an opaque picture that holds other elements.
            if (const Image* img = Live<Image>(o);
                img && !control && img->DrawColor().a >= 0.5f && o.ChildCount() > 0 && !underCut)
                cards.push_back(base);
        }
        if (Live<RectMask>(o)) {
            UiRect b = ScreenBounds(frame, toScreen);
            // Nested masks narrow each other. When they do not meet, the clip becomes an empty
            // rectangle, which Intersect rejects against anything; passing on nullopt would mean
            // no clip at all and show the whole subtree.
            clip = clip ? Intersect(*clip, b).value_or(UiRect{}) : b;
        }
        for (size_t i = 0; i < o.ChildCount(); ++i) {
            const Object* child = o.Child(i);
            if (child->ActiveInHierarchy())
                Visit(*child, ChildFrame(frame, *child), toScreen, clip, underCut, onTop, canvas);
        }
    }

    // Cuts an element to its masks; false when nothing of it shows.
    static bool Visible(Element& e, const std::optional<UiRect>& clip) {
        // Under a clip the shape is replaced by the part of its bounding rectangle inside the
        // clip, so a turned element loses its exact outline. Without a clip the quad stays as it
        // is.
        if (!clip) return true;
        auto part = Intersect(BoundsOf(e.shape), *clip);
        if (!part) return false;
        e.shape = QuadOf(*part);
        e.clipped = true;
        return true;
    }

    // The element is taken by value because its shape is narrowed here from the box to the lines;
    // the caller still files the whole box as a control or card.
    void VisitText(const Text& text, Element e, const UiFrame& frame, const glm::mat3& m,
                   const UiScreenBox& box, const std::optional<UiRect>& clip) {
        if (text.text.empty() || text.DrawColor().a <= 0.01f || !options.measure) return;
        const Object& o = text.GetObject();
        const float px = text.fontSize * box.scale.y;
        const float boxW = box.rect.width, boxH = box.rect.height, tol = options.tolerance;
        // A maximum width of 0 measures without wrapping. Comparing this with the wrapped size
        // shows whether wrapping added lines.
        glm::vec2 natural = options.measure(text.text, px, text.bold, 0.0f);
        glm::vec2 laid = text.wrap ? options.measure(text.text, px, text.bold, boxW) : natural;
        if (laid.x > boxW + tol || laid.y > boxH + tol)
            Report(LayoutProblem::Kind::TextClipped, o,
                   fmt::format("\"{}\" needs {:.0f} x {:.0f} px, box {:.0f} x {:.0f}", text.text,
                               laid.x, laid.y, boxW, boxH));
        float lineH = options.measure("Ag", px, text.bold, 0.0f).y;
        // With 40 px lines, a box 100 px tall is a label (100 < 120) and one 120 px tall is a
        // paragraph that may wrap. A label measured 40 px tall unwrapped and 80 px wrapped is
        // reported at the default tolerance.
        bool label = text.text.find('\n') == std::string::npos && boxH < 3.0f * lineH;
        if (text.wrap && label && laid.y > natural.y + tol)
            Report(LayoutProblem::Kind::TextWrapped, o,
                   fmt::format("\"{}\" wraps in a {:.0f} px wide box", text.text, boxW));
        // The lines themselves, placed as the painter aligns them.
        glm::vec2 ink = laid / glm::max(box.scale, glm::vec2(1e-6f));
        // The alignments are numbered row by row, so the remainder gives the column and the
        // quotient the row: MiddleRight is 5, column 2 (right), row 1 (middle). Local y points up,
        // so the upper row starts at hi.y.
        int a = int(text.alignment);
        glm::vec2 lo = frame.min, hi = frame.max;
        float x0 = a % 3 == 0 ? lo.x : a % 3 == 1 ? (lo.x + hi.x - ink.x) * 0.5f : hi.x - ink.x;
        float y1 = a / 3 == 0 ? hi.y : a / 3 == 1 ? (lo.y + hi.y + ink.y) * 0.5f : lo.y + ink.y;
        e.shape = QuadOf(m, {x0, y1 - ink.y}, {x0 + ink.x, y1});
        // The box may show while its lines lie wholly in the masked part. The screen test below
        // likewise sees only what the masks leave.
        if (!Visible(e, clip)) return;
        UiRect b = BoundsOf(e.shape);
        if ((b.x < -tol || b.y < -tol || b.x + b.width > screen.x + tol ||
             b.y + b.height > screen.y + tol))
            Report(LayoutProblem::Kind::TextClipped, o,
                   fmt::format("\"{}\" runs off the screen", text.text));
        texts.push_back(e);
    }

    // One blocker must cover the element alone; two that each cover half do not add up. Needs the
    // finished walk, as blockers come later in paint order. Ancestors and descendants of the
    // element are passed over.
    bool Occluded(const Element& e) const {
        for (const Element& b : blockers) {
            if (b.order <= e.order || IsUnder(e.object, b.object) || IsUnder(b.object, e.object))
                continue;
            if (Covers(b.shape, e.shape, options.tolerance)) return true;
        }
        return false;
    }
};

std::string RectText(const Quad& q) {
    UiRect r = BoundsOf(q);
    return fmt::format("[{:.0f},{:.0f} {:.0f}x{:.0f}]", r.x, r.y, r.width, r.height);
}

}  // namespace

const char* KindName(LayoutProblem::Kind kind) {
    switch (kind) {
        case LayoutProblem::Kind::TextClipped:
            return "TextClipped";
        case LayoutProblem::Kind::TextWrapped:
            return "TextWrapped";
        case LayoutProblem::Kind::Overlap:
            return "Overlap";
        case LayoutProblem::Kind::OutsideSafeArea:
            return "OutsideSafeArea";
        case LayoutProblem::Kind::InBannerBand:
            return "InBannerBand";
    }
    return "?";
}

std::string Describe(const LayoutProblem& p) {
    std::string who = p.other.empty() ? p.path : p.path + " / " + p.other;
    return fmt::format("{}: {} ({})", KindName(p.kind), who, p.detail);
}

// The paint order runs on from canvas to canvas, so a blocker on a later canvas can hide elements
// of an earlier one.
std::vector<LayoutProblem> CheckLayout(const UiSystem& ui, const LayoutCheckOptions& options) {
    Walk walk{options, ui.ScreenSize(), {}, {}, {}, {}};
    for (Canvas* c : ui.SortedCanvases())
        walk.Visit(c->GetObject(), c->RootFrame(), c->CanvasToScreenMatrix(), std::nullopt, false,
                   nullptr, c);
    const float tol = options.tolerance;
    const UiRect safe = ui.SafeRect();
    const UiReservedBand band = ui.ReservedBand();
    // What a "tap anywhere" area must cover: the safe rectangle beside the banner's band.
    UiRect usable = safe;

    std::vector<const Element*> shown;  // visible texts and controls, for the overlap test
    for (const Element& t : walk.texts)
        if (!walk.Occluded(t)) shown.push_back(&t);
    for (const Element& c : walk.controls) {
        if (walk.Occluded(c)) continue;
        // The band is in canvas units, so its pixel height depends on the control's own canvas:
        // 100 units at scale 1.5 take 150 px from the safe height.
        if (band.height > 0) {
            float h = band.height * c.canvas->ScaleFactor();
            usable = safe;
            usable.height = std::max(0.0f, safe.height - h);
            if (band.top) usable.y = safe.y + h;
        }
        // Skipped before it joins shown, so a backdrop is not tested for overlaps either.
        if (Covers(c.shape, QuadOf(usable), tol)) continue;  // a backdrop: "tap anywhere"
        shown.push_back(&c);
        if (!Covers(QuadOf(safe), c.shape, tol))
            walk.Report(LayoutProblem::Kind::OutsideSafeArea, *c.object,
                        fmt::format("{} outside the safe area {}", RectText(c.shape),
                                    RectText(QuadOf(safe))));
        if (band.height > 0) {
            float h = band.height * c.canvas->ScaleFactor();
            // The band is measured from the safe rectangle's edge, not the screen's: with safe y
            // 50, height 1800 and h 150, a bottom band covers 1700..1850.
            UiRect strip{0, band.top ? safe.y : safe.y + safe.height - h, walk.screen.x, h};
            if (Depth(QuadOf(strip), c.shape) > tol)
                walk.Report(LayoutProblem::Kind::InBannerBand, *c.object,
                            fmt::format("{} reaches into the banner's band", RectText(c.shape)));
        }
    }
    const float screenArea = walk.screen.x * walk.screen.y;
    for (const Element& c : walk.cards) {
        UiRect b = BoundsOf(c.shape);
        // A picture of half the screen or more is a sheet rather than a card. On 1000 x 2000, a
        // 900 x 1200 panel is left out and a 400 x 300 one stays. Cards join after the loop above,
        // so they get the overlap test alone.
        if (b.width * b.height < 0.5f * screenArea && !walk.Occluded(c)) shown.push_back(&c);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Element& a = *shown[i];
            const Element& b = *shown[j];
            if (IsUnder(a.object, b.object) || IsUnder(b.object, a.object)) continue;
            // Elements under the same marker, or both under none, are still compared.
            if (a.onTop != b.onTop) continue;  // one is declared to sit over the other
            if (Depth(a.shape, b.shape) > tol)
                walk.Report(LayoutProblem::Kind::Overlap, *a.object,
                            RectText(a.shape) + " " + RectText(b.shape), b.object);
        }
    }
    return walk.problems;
}

}  // namespace hs
