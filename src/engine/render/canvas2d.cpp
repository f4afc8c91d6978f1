/*
 * Turns UI items into vertex quads, triangle indices and state batches. Each draw call works out
 * its item's shape, colour and texture and hands a quad to AddQuad, which asks BatchFor whether
 * the last batch can take it and then appends vertices already rotated to their final place. The
 * clip stack, the mask state and the rotation are shared by the calls, so they affect only items
 * added after they change; clip and mask changes also set newBatch_ to force a fresh batch. Large
 * opaque boxes take a detour through AddSplitBox, which may also draw an inverted mask's hole
 * directly. BeginMask and EndMask bracket that work: EndMask drops the stencil write when no item
 * needed it.
 */
#include "engine/render/canvas2d.h"

#include <algorithm>

#include "engine/core/log.h"

namespace hs {
namespace {

// The renderer bakes icons with the default cell size; only the grid layout matters here.
const IconAtlas& IconLayout() {
    static const IconAtlas layout = IconAtlasLayout(64);
    return layout;
}

// Opaque boxes whose insides are at least this many pixels are drawn as flat insides and rims.
constexpr float kFlatMinPixels = 128.0f * 128.0f;

// None acts as a wildcard, so untextured boxes can share a batch with images or text. BatchFor
// fills the free slot in when the first textured item joins.
bool Compatible(const CanvasTexture& a, const CanvasTexture& b) {
    using S = CanvasTexture::Source;
    return a.source == S::None || b.source == S::None || a == b;
}

// Bounds of the quad whose four vertices start at v.
Rect2D QuadBounds(std::vector<CanvasVertex>::const_iterator v) {
    // All four vertices are compared because a rotated quad can have any of them as its extreme
    // corner.
    float x0 = v->pos.x, x1 = x0, y0 = v->pos.y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, v[i].pos.x), x1 = std::max(x1, v[i].pos.x);
        y0 = std::min(y0, v[i].pos.y), y1 = std::max(y1, v[i].pos.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Top and bottom bands take the full width and the side bands only the hole's height, so the parts
// never overlap. For r {0,0,100,100} and hole {20,30,40,50} they are {0,0,100,30}, {0,80,100,20},
// {0,30,20,50} and {60,30,40,50}. A hole covering r adds nothing.
void AppendOutside(const Rect2D& r, const Rect2D& hole, std::vector<Rect2D>& out) {
    Rect2D h = r.Intersect(hole);
    if (h.Empty()) {
        out.push_back(r);
        return;
    }
    const Rect2D parts[4] = {{r.x, r.y, r.w, h.y - r.y},
                             {r.x, h.y + h.h, r.w, r.y + r.h - (h.y + h.h)},
                             {r.x, h.y, h.x - r.x, h.h},
                             {h.x + h.w, h.y, r.x + r.w - (h.x + h.w), h.h}};
    for (const Rect2D& p : parts)
        if (!p.Empty()) out.push_back(p);
}

Rect2D Rect2D::Intersect(const Rect2D& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    // Rectangles that only touch have a zero-size overlap and so count as apart.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

const Font* FontSet::Get(FontStyle style) const {
    const Font* wanted = style == FontStyle::Bold ? bold : regular;
    return wanted != nullptr ? wanted : (regular != nullptr ? regular : bold);
}

// Method None packs as 0, which is what AddQuad and BeginMask test for with a threshold of 0.5.
glm::vec4 PackFill(const FillDesc& fill) {
    return {float(fill.method), std::clamp(fill.amount, 0.0f, 1.0f), float(fill.origin),
            fill.clockwise ? 1.0f : 0.0f};
}

float OutlineThreshold(float widthPixels, float pixelsPerBase) {
    if (widthPixels <= 0.0f || pixelsPerBase <= 0.0f) return 0.5f;
    // Dividing by the scale turns screen pixels into atlas pixels: 3 pixels at scale 1.5 are 2
    // atlas pixels. Wider outlines lower the threshold from the glyph edge at 0.5, and the clamp
    // keeps it above zero.
    float t = 0.5f - widthPixels / pixelsPerBase * Font::kDistanceScale / 255.0f;
    return std::clamp(t, 0.02f, 0.5f);
}

Canvas2D::Canvas2D(FontSet fonts) : fonts_(fonts) {}

// The rotation is not touched here: it lasts until ResetRotation or another SetRotation.
void Canvas2D::Clear() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    clips_.clear();
    mask_ = CanvasMask::None;
    maskBounds_.reset();
    maskShape_.reset();
    newBatch_ = true;
}

bool Canvas2D::Culled(const Rect2D& r) const {
    if (r.Empty()) return true;
    // The top of the stack is already the overlap of all open clips. If that is empty, every item
    // is culled.
    return !clips_.empty() && r.Intersect(clips_.back()).Empty();
}

// The returned reference points into batches_ and is valid only until another batch is added. The
// clip is not compared, because PushClip and PopClip set newBatch_ themselves.
CanvasBatch& Canvas2D::BatchFor(CanvasTexture image, CanvasTexture distance, bool flat) {
    if (!newBatch_ && !batches_.empty()) {
        CanvasBatch& b = batches_.back();
        if (b.flat == flat && b.mask == (flat ? CanvasMask::None : mask_) &&
            Compatible(b.image, image) && Compatible(b.distance, distance)) {
            // A batch begun by a plain box adopts the first texture that arrives. Box, regular
            // glyph and image then share one batch, since image and distance have separate slots,
            // while a following bold glyph starts another.
            if (image.source != CanvasTexture::Source::None) b.image = image;
            if (distance.source != CanvasTexture::Source::None) b.distance = distance;
            return b;
        }
    }
    CanvasBatch b;
    b.image = image;
    b.distance = distance;
    if (!clips_.empty()) b.clip = clips_.back();
    // Flat insides lie outside the mask's shape: they need no stencil.
    b.mask = flat ? CanvasMask::None : mask_;
    b.flat = flat;
    b.firstIndex = uint32_t(indices_.size());
    batches_.push_back(b);
    newBatch_ = false;
    return batches_.back();
}

void Canvas2D::AddQuad(const Quad& q, CanvasTexture image, CanvasTexture distance, bool flat) {
    // The batch must be found before the indices are appended, as a new one records the current
    // index count as its start.
    CanvasBatch& batch = BatchFor(image, distance, flat);
    uint32_t base = uint32_t(vertices_.size());
    // Corners run top-left, top-right, bottom-right, bottom-left. BeginMask and HoleRing rely on
    // this order, for example on vertex 2 being opposite vertex 0.
    const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const glm::vec2& c : corners) {
        CanvasVertex v;
        glm::vec2 p{q.rect.x + c.x * q.rect.w, q.rect.y + c.y * q.rect.h};
        if (rotSin_ != 0.0f || rotCos_ != 1.0f) {
            // y points down, so a counter-clockwise turn on screen subtracts from y.
            glm::vec2 d = p - rotPivot_;
            // At 90 degrees an offset of (10, 0) becomes (0, -10), so a point right of the pivot
            // moves above it.
            p = rotPivot_ +
                glm::vec2(d.x * rotCos_ + d.y * rotSin_, -d.x * rotSin_ + d.y * rotCos_);
        }
        v.pos = {p.x, p.y, 0.0f};
        v.uv = {c.x < 0.5f ? q.uv.x : q.uv.z, c.y < 0.5f ? q.uv.y : q.uv.w};
        v.local = glm::mix(glm::vec2(q.local.x, q.local.y), glm::vec2(q.local.z, q.local.w), c);
        v.color = q.color;
        v.shape = q.shape;
        v.shape.x = float(q.kind);
        v.fill = q.fill;
        v.outline = q.outline;
        v.extra = q.extra;
        vertices_.push_back(v);
    }
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    batch.indexCount += 6;
    // Records that the stencil is really needed, which EndMask reads to decide whether to keep the
    // shape's write.
    if (batch.mask == CanvasMask::Test || batch.mask == CanvasMask::TestOutside) maskUsed_ = true;
    batch.kinds |= uint8_t(1u << unsigned(q.kind));
    // A fill method with amount 1 shows the whole item and does not count as partial.
    batch.fills |= q.fill.x > 0.5f && q.fill.y < 1.0f;
}

// Only the placement and local range shrink; the shape keeps the whole item's size and radius, so
// edges come out as they would in one quad. For an item {0,0,200,100} and piece {50,0,100,100},
// local becomes 0.25..0.75 across and 0..1 down. The item must have a non-zero size, since it is
// divided by.
void Canvas2D::AddPiece(const Quad& q, const Rect2D& piece) {
    Quad p = q;
    p.rect = piece;
    glm::vec2 a = (glm::vec2(piece.x, piece.y) - glm::vec2(q.rect.x, q.rect.y)) /
                  glm::vec2(q.rect.w, q.rect.h);
    glm::vec2 b = a + glm::vec2(piece.w, piece.h) / glm::vec2(q.rect.w, q.rect.h);
    glm::vec2 l0 = glm::mix(glm::vec2(q.local.x, q.local.y), glm::vec2(q.local.z, q.local.w), a);
    glm::vec2 l1 = glm::mix(glm::vec2(q.local.x, q.local.y), glm::vec2(q.local.z, q.local.w), b);
    p.local = {l0, l1};
    AddQuad(p, {}, {});
}

std::vector<Rect2D> HoleRing(const std::array<CanvasVertex, 4>& shape) {
    const CanvasVertex& v = shape[0];
    // Past this inset from each side every pixel centre is inside the rounded box by more than
    // half its blur and a pixel: the corner arcs reach their 45-degree points there.
    const glm::vec2 size(v.shape.z, v.shape.w);
    const float radius = v.shape.y, soft = v.extra.y;
    // A 100-pixel circle with radius 50 and softness 1 gives 14.6 + 0.5 + 1, about 16.1 pixels, so
    // the middle 68 percent of each axis can be left out.
    const float inset = radius * (1.0f - 0.70710678f) + 0.5f * soft + 1.0f;
    // The cut-out needs the mask's alpha past one half (see the canvas shader), and a plain
    // quad whose 0..1 corners are its local coordinates.
    const bool plain = v.extra.w > 0.5f && v.extra.z == 0.0f && v.local == glm::vec2(0.0f) &&
                       shape[2].local == glm::vec2(1.0f) && size.x > 0.0f && size.y > 0.0f;
    // This runs before plain is checked, so the lower bound prevents a division by zero. An inset
    // reaching 0.5 means the opposite sides meet and no inside is left.
    const glm::vec2 lo = glm::vec2(inset) / glm::max(size, glm::vec2(1e-6f));
    if (!plain || lo.x >= 0.5f || lo.y >= 0.5f) return {{0.0f, 0.0f, 1.0f, 1.0f}};
    const glm::vec2 hi = 1.0f - lo;
    return {{0.0f, 0.0f, 1.0f, lo.y},
            {0.0f, hi.y, 1.0f, 1.0f - hi.y},
            {0.0f, lo.y, lo.x, hi.y - lo.y},
            {hi.x, lo.y, 1.0f - hi.x, hi.y - lo.y}};
}

// Returns false before anything is drawn or changed, so DrawRect can then add the box as one quad.
// A 1280x720 box with inset 0.5 has an inside of 1279x719 pixels, far past the limit.
bool Canvas2D::AddSplitBox(const Quad& q, float inset) {
    Rect2D inside{q.rect.x + inset, q.rect.y + inset, q.rect.w - 2.0f * inset,
                  q.rect.h - 2.0f * inset};
    // Clipping first makes the size test count visible pixels only.
    if (!clips_.empty()) inside = inside.Intersect(clips_.back());
    if (inside.Empty() || inside.w * inside.h < kFlatMinPixels) return false;
    std::vector<Rect2D> flats;
    // Flat batches ignore the stencil, so the mask's bounds are cut out of the inside. With inside
    // {1,1,998,798} and bounds {400,300,200,200} the flats are {1,1,998,299}, {1,500,998,299},
    // {1,300,399,200} and {600,300,399,200}.
    if (mask_ == CanvasMask::TestOutside && maskBounds_)
        AppendOutside(inside, *maskBounds_, flats);
    else
        flats.push_back(inside);
    // A cover over an inverted mask's whole shape draws the hole itself: the shape's quad in
    // the cover's colour, cut out where the stencil would have been written.
    Rect2D whole{q.rect.x + inset, q.rect.y + inset, q.rect.w - 2.0f * inset,
                 q.rect.h - 2.0f * inset};
    const bool hole = mask_ == CanvasMask::TestOutside && maskShape_ && clips_.empty() &&
                      whole.Intersect(*maskBounds_) == *maskBounds_;
    std::vector<Rect2D> rest{q.rect}, next;
    // With a hole, only the rim outside the inside remains here, because the shape's own quad
    // fills the mask's bounds below. Otherwise the loop subtracts each flat from the box, leaving
    // the rim and the masked bounds to be drawn through the stencil.
    if (hole) rest.clear(), AppendOutside(q.rect, inside, rest);
    for (const Rect2D& f : hole ? std::vector<Rect2D>{} : flats) {
        next.clear();
        for (const Rect2D& r : rest) AppendOutside(r, f, next);
        rest.swap(next);
    }
    // Saved and restored at the end: while mask_ is None, AddQuad does not set maskUsed_, so
    // EndMask can still drop the stencil write.
    const CanvasMask mask = mask_;
    if (hole) mask_ = CanvasMask::None;  // all of it lies outside the shape or cuts it out
    // The insides in a batch of their own, in paint order; the rims after them (they do not
    // overlap, so their order does not matter).
    newBatch_ = true;
    for (const Rect2D& f : flats) {
        Quad flat = q;
        flat.rect = f;
        flat.outline = flat.color;
        flat.shape = {0, 0, f.w, f.h};
        flat.extra = glm::vec4(0.0f);
        AddQuad(flat, {}, {}, /*flat=*/true);
    }
    newBatch_ = true;
    for (const Rect2D& r : rest)
        if (!(clips_.empty() ? r : r.Intersect(clips_.back())).Empty()) AddPiece(q, r);
    if (hole) {
        // The loop below bypasses AddQuad, so index count and kinds are updated by hand. The
        // reference stays valid because only vertices and indices grow meanwhile.
        CanvasBatch& batch = BatchFor({}, {});
        std::array<CanvasVertex, 4> shape = *maskShape_;
        for (CanvasVertex& v : shape) {
            // The mask's alpha must be read before the cover's colour replaces it. The small
            // minimum keeps the value above zero, which marks the shape as a hole.
            v.extra.w = std::max(v.color.a, 1e-3f);
            v.color = q.color;
        }
        for (const Rect2D& piece : HoleRing(shape)) {
            // The piece of the shape's quad over `piece` (in the quad's 0..1 corners): the same
            // values at every pixel as the whole quad has.
            uint32_t base = uint32_t(vertices_.size());
            const glm::vec2 corners[4] = {{piece.x, piece.y},
                                          {piece.x + piece.w, piece.y},
                                          {piece.x + piece.w, piece.y + piece.h},
                                          {piece.x, piece.y + piece.h}};
            for (const glm::vec2& c : corners) {
                CanvasVertex v = shape[0];
                // Mixing two opposite corners is enough because BeginMask keeps only untilted
                // shapes in maskShape_.
                v.pos = glm::mix(shape[0].pos, shape[2].pos, glm::vec3(c, 0.0f));
                v.uv = glm::mix(shape[0].uv, shape[2].uv, c);
                v.local = glm::mix(shape[0].local, shape[2].local, c);
                vertices_.push_back(v);
            }
            indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            batch.indexCount += 6;
        }
        batch.kinds |= uint8_t(1u << unsigned(CanvasKind::Shape));
    }
    mask_ = mask;
    return true;
}

void Canvas2D::DrawRect(const RectDesc& d) {
    // A mask shape is recorded even when it lies outside the clip, so BeginMask can read its
    // bounds from the quad.
    if (Culled(d.rect) && mask_ != CanvasMask::Write) return;
    // The radius stops at half the shorter side: a 40x20 box asking for 50 gets 10.
    float radius = std::clamp(d.radius, 0.0f, std::min(d.rect.w, d.rect.h) * 0.5f);
    float softness = std::max(d.softness, 0.01f);
    Quad q{d.rect,
           glm::vec4(0, 0, 1, 1),
           CanvasKind::Shape,
           d.color,
           d.outlineColor,
           {0, radius, d.rect.w, d.rect.h},
           PackFill(d.fill),
           {d.outlineWidth, softness, 0, 0}};
    bool filled = d.fill.method == FillMethod::None || d.fill.amount >= 1.0f;
    bool opaque = d.color.a >= 1.0f && (d.outlineWidth <= 0.0f || d.outlineColor.a >= 1.0f);
    bool turned = rotSin_ != 0.0f || rotCos_ != 1.0f;
    // Flat quads neither blend nor test the stencil, so translucent, partly filled, outlined or
    // turned boxes and those under a normal mask are excluded. An inverted mask is allowed because
    // AddSplitBox cuts its bounds out.
    bool flatInside = mask_ != CanvasMask::Write && mask_ != CanvasMask::Test && filled && opaque &&
                      !turned && d.outlineWidth <= 0.0f;
    // The inside: past the corner radius and half the edge blur, every pixel centre gets the
    // box's whole colour.
    if (flatInside && AddSplitBox(q, radius + 0.5f * softness)) return;
    AddQuad(q, {}, {});
}

void Canvas2D::DrawIcon(const IconDesc& d) {
    if (Culled(d.rect)) return;
    const IconAtlas& layout = IconLayout();
    // The scale comes from the width alone. A 32-pixel icon over a 64-pixel cell gives 0.5, making
    // a 1-pixel outline 2 atlas pixels wide.
    float pixelsPerBase = d.rect.w / float(layout.cellSize);
    AddQuad({d.rect,
             layout.UvRect(d.icon),
             CanvasKind::Distance,
             d.color,
             d.outlineColor,
             {0, 0, d.rect.w, d.rect.h},
             PackFill(d.fill),
             {OutlineThreshold(d.outlineWidth, pixelsPerBase), 0, 0, 0}},
            {}, {CanvasTexture::Source::Icons, {}});
}

void Canvas2D::DrawImage(const ImageDesc& d) {
    if (Culled(d.rect)) return;
    if (!d.texture) {
        LogOnce(LogLevel::Warn, "render: canvas image without a texture is skipped");
        return;
    }
    float radius = std::clamp(d.radius, 0.0f, std::min(d.rect.w, d.rect.h) * 0.5f);
    // The outline colour must be zero here, since for images it is added to the picture.
    AddQuad({d.rect,
             d.uv,
             CanvasKind::Image,
             d.color,
             glm::vec4(0.0f),
             {0, radius, d.rect.w, d.rect.h},
             PackFill(d.fill),
             {0, 1, 0, 0}},
            {CanvasTexture::Source::Handle, d.texture}, {});
}

glm::vec2 Canvas2D::DrawText(const TextDesc& d) {
    const Font* font = fonts_.Get(d.style);
    if (font == nullptr) {
        LogOnce(LogLevel::Warn, "render: canvas text without fonts is skipped");
        return glm::vec2(0.0f);
    }
    TextLayout layout = font->Layout(d.text, {.size = d.size,
                                              .maxWidth = d.wrap ? d.rect.w : 0.0f,
                                              .box = {d.rect.w, d.rect.h},
                                              .align = d.align,
                                              .valign = d.valign,
                                              .lineSpacing = d.lineSpacing});
    // The pointer is compared rather than d.style, because Get may have fallen back: bold text
    // without a bold font must sample the regular atlas.
    CanvasTexture source{
        font == fonts_.bold ? CanvasTexture::Source::FontBold : CanvasTexture::Source::FontRegular,
        {}};
    float threshold = OutlineThreshold(d.outlineWidth, d.size / font->BaseSize());
    for (const GlyphQuad& g : layout.quads) {
        Rect2D r{d.rect.x + g.p0.x, d.rect.y + g.p0.y, g.p1.x - g.p0.x, g.p1.y - g.p0.y};
        // Glyphs are culled one by one, and the returned size still includes the skipped ones.
        if (Culled(r)) continue;
        AddQuad({r,
                 {g.uv0, g.uv1},
                 CanvasKind::Distance,
                 d.color,
                 d.outlineColor,
                 {0, 0, r.w, r.h},
                 PackFill({}),
                 {threshold, 0, 0, 0}},
                {}, source);
    }
    return layout.size;
}

// No new batch is needed, as the turn is baked into the vertices. An angle of 0 gives exactly the
// unrotated state, but 360 leaves a tiny sine, so boxes then count as turned and are not split.
void Canvas2D::SetRotation(float degrees, glm::vec2 pivot) {
    float r = glm::radians(degrees);
    rotCos_ = std::cos(r);
    rotSin_ = std::sin(r);
    rotPivot_ = pivot;
}

void Canvas2D::PushClip(const Rect2D& rect) {
    // Storing the overlap means only the top entry has to be read: {0,0,100,100} followed by
    // {50,50,100,100} stores {50,50,50,50}.
    clips_.push_back(clips_.empty() ? rect : rect.Intersect(clips_.back()));
    newBatch_ = true;
}

void Canvas2D::PopClip() {
    if (clips_.empty()) {
        LogOnce(LogLevel::Warn, "render: canvas PopClip without PushClip is ignored");
        return;
    }
    clips_.pop_back();
    newBatch_ = true;
}

void Canvas2D::BeginMask(const RectDesc& shape, bool inverted) {
    if (mask_ != CanvasMask::None) {
        LogOnce(LogLevel::Warn, "render: canvas masks do not nest; the inner BeginMask is ignored");
        return;
    }
    mask_ = CanvasMask::Write;
    newBatch_ = true;
    // The shape goes through the normal path, so the current rotation and clip apply to it. In the
    // Write state DrawRect never splits a box, which is why the last four vertices are the whole
    // shape.
    DrawRect(shape);
    const bool drawn = !batches_.empty() && batches_.back().mask == CanvasMask::Write;
    maskBounds_ = drawn ? QuadBounds(vertices_.end() - 4) : Rect2D{};
    maskShape_.reset();
    maskUsed_ = false;
    if (drawn && inverted) {
        std::array<CanvasVertex, 4> q;
        std::copy(vertices_.end() - 4, vertices_.end(), q.begin());
        // Level top and left edges, no fill method, no outline and no inset: only such a shape can
        // be redrawn as a hole by a covering box.
        bool plain = q[0].pos.y == q[1].pos.y && q[0].pos.x == q[3].pos.x && q[0].fill.x < 0.5f &&
                     q[0].extra.x <= 0.0f && q[0].extra.z == 0.0f;
        if (plain) maskShape_ = q;
    }
    if (batches_.empty() || batches_.back().mask != CanvasMask::Write) {
        // The shape was empty; keep a batch so EndMask has something to close.
        CanvasBatch b;
        b.mask = CanvasMask::Write;
        b.firstIndex = uint32_t(indices_.size());
        batches_.push_back(b);
    }
    // An index is kept because later batches may move the vector's storage.
    maskBatch_ = batches_.size() - 1;
    mask_ = inverted ? CanvasMask::TestOutside : CanvasMask::Test;
    newBatch_ = true;
}

void Canvas2D::EndMask() {
    if (mask_ != CanvasMask::Test && mask_ != CanvasMask::TestOutside) {
        LogOnce(LogLevel::Warn, "render: canvas EndMask without BeginMask is ignored");
        return;
    }
    // A normal mask always keeps its stencil write, so it must be cleared even if nothing was
    // drawn inside. The flag goes on the last batch, which is the shape's own when no item
    // followed.
    if (maskUsed_ || mask_ == CanvasMask::Test) {
        batches_.back().clearMaskAfter = true;
    } else {
        // Every item drew the hole itself: no stencil to write or clear.
        batches_[maskBatch_].indexCount = 0;
    }
    mask_ = CanvasMask::None;
    maskBounds_.reset();
    maskShape_.reset();
    newBatch_ = true;
}

}  // namespace hs
