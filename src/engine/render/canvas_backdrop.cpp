// What a canvas hides of the scene under it, and how much of the screen it paints. Items are
// read back from the list's vertices: every item is one quad of four vertices and six indices.

#include <algorithm>
#include <cmath>

#include "engine/render/canvas2d.h"

namespace hs {
namespace {

struct QuadView {
    const CanvasVertex* v;  // its four corners: top-left, top-right, bottom-right, bottom-left
    CanvasKind Kind() const { return CanvasKind(int(v[0].shape.x + 0.5f)); }
    bool AxisAligned() const {
        return v[0].pos.y == v[1].pos.y && v[0].pos.x == v[3].pos.x && v[1].pos.x == v[2].pos.x;
    }
    Rect2D Bounds() const {
        float x0 = v[0].pos.x, x1 = x0, y0 = v[0].pos.y, y1 = y0;
        for (int i = 1; i < 4; ++i) {
            x0 = std::min(x0, v[i].pos.x), x1 = std::max(x1, v[i].pos.x);
            y0 = std::min(y0, v[i].pos.y), y1 = std::max(y1, v[i].pos.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The whole shape's rectangle, of which the quad may be a piece (a wipe's hole is drawn as
    // the ring around its inside): where its local coordinates run from 0 to 1.
    Rect2D ShapeRect() const {
        glm::vec2 p0(v[0].pos), p2(v[2].pos), l0 = v[0].local, l2 = v[2].local;
        if (l0.x == l2.x || l0.y == l2.y) return Bounds();
        glm::vec2 scale = (p2 - p0) / (l2 - l0), origin = p0 - l0 * scale;
        glm::vec2 a = glm::min(origin, origin + scale), b = glm::max(origin, origin + scale);
        return {a.x, a.y, b.x - a.x, b.y - a.y};
    }
    // An untextured box that ends up one flat colour away from its rounded, blurred rim.
    bool PlainBox() const {
        const CanvasVertex& c = v[0];
        bool filled = c.fill.x < 0.5f || c.fill.y >= 1.0f;
        return Kind() == CanvasKind::Shape && filled && c.extra.z == 0.0f && c.extra.w == 0.0f &&
               AxisAligned();
    }
    // Where a pixel centre gets the box's whole colour: inside the corner radius and half the
    // edge blur (the blur's ramp ends half its width inside the edge).
    Rect2D Interior() const {
        Rect2D r = Bounds();
        float in = v[0].shape.y + 0.5f * v[0].extra.y;
        return {r.x + in, r.y + in, std::max(0.0f, r.w - 2.0f * in),
                std::max(0.0f, r.h - 2.0f * in)};
    }
    bool Opaque() const {
        const CanvasVertex& c = v[0];
        return PlainBox() && c.color.a >= 1.0f && (c.extra.x <= 0.0f || c.outline.a >= 1.0f);
    }
};

// True when every pixel centre of the area gets the stencil of a mask's one box: the box's
// distance field (as the shader has it) is past half the blur inside at the area's corners,
// and a rounded box is convex.
bool ShapeCovers(const QuadView& q, const Rect2D& area) {
    Rect2D r = q.ShapeRect();
    glm::vec2 centre{r.x + 0.5f * r.w, r.y + 0.5f * r.h}, half{0.5f * r.w, 0.5f * r.h};
    float radius = q.v[0].shape.y, soft = q.v[0].extra.y;
    const glm::vec2 corners[4] = {{area.x + 0.5f, area.y + 0.5f},
                                  {area.x + area.w - 0.5f, area.y + 0.5f},
                                  {area.x + 0.5f, area.y + area.h - 0.5f},
                                  {area.x + area.w - 0.5f, area.y + area.h - 0.5f}};
    for (const glm::vec2& p : corners) {
        glm::vec2 d = glm::abs(p - centre) - half + radius;
        float dist = glm::length(glm::max(d, 0.0f)) + std::min(std::max(d.x, d.y), 0.0f) - radius;
        if (dist > -0.5f * soft - 0.01f) return false;
    }
    return true;
}

bool MaskCovers(const QuadView& q, const Rect2D& area) {
    return q.PlainBox() && q.v[0].color.a >= 1.0f && ShapeCovers(q, area);
}

// A cover's hole (see Canvas2D::AddSplitBox) that takes in the whole area: nothing of it shows.
bool HoleCovers(const QuadView& q, const Rect2D& area) {
    return q.Kind() == CanvasKind::Shape && q.v[0].extra.w >= 1.0f && q.AxisAligned() &&
           ShapeCovers(q, area);
}

bool Contains(const Rect2D& outer, const Rect2D& inner) {
    return outer.x <= inner.x && outer.y <= inner.y && outer.x + outer.w >= inner.x + inner.w &&
           outer.y + outer.h >= inner.y + inner.h;
}

// The smallest rectangle of the screen left when the occluders that span it are cut off its
// sides; other occluders stay for a finer test.
Rect2D UncoveredBounds(Rect2D vis, const std::vector<Rect2D>& occluders) {
    for (bool changed = true; changed && !vis.Empty();) {
        changed = false;
        for (const Rect2D& o : occluders) {
            if (Contains(o, vis)) return {vis.x, vis.y, 0.0f, 0.0f};
            float top = vis.y, bottom = vis.y + vis.h, left = vis.x, right = vis.x + vis.w;
            if (o.x <= left && o.x + o.w >= right) {
                if (o.y <= top && o.y + o.h > top) top = o.y + o.h;
                if (o.y + o.h >= bottom && o.y < bottom) bottom = o.y;
            }
            if (o.y <= top && o.y + o.h >= bottom) {
                if (o.x <= left && o.x + o.w > left) left = o.x + o.w;
                if (o.x + o.w >= right && o.x < right) right = o.x;
            }
            Rect2D cut{left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
            if (!(cut == vis)) vis = cut, changed = true;
        }
    }
    return vis;
}

}  // namespace

CanvasBackdrop Canvas2D::TakeBackdrop(glm::vec2 screen) {
    CanvasBackdrop out;
    const Rect2D full{0.0f, 0.0f, screen.x, screen.y};
    const Rect2D centres{0.5f, 0.5f, screen.x - 1.0f, screen.y - 1.0f};  // of the pixels
    std::vector<Rect2D> occluders;
    std::vector<uint32_t> occluderQuad;  // the item each occluder belongs to
    std::vector<bool> dropped(vertices_.size() / 4, false);
    std::optional<Rect2D> maskBounds;  // the shape of the current stencil mask
    // An inverted mask whose shape covers the whole screen hides all it masks: the cover of a
    // wipe that has opened past the screen's corners. Those items and the mask go.
    for (size_t w = 0; w < batches_.size(); ++w) {
        const CanvasBatch& write = batches_[w];
        if (write.mask != CanvasMask::Write || write.indexCount != 6) continue;
        size_t end = w + 1;
        bool inverted = true;
        for (; end < batches_.size(); ++end) {
            const CanvasBatch& m = batches_[end];
            inverted &= m.mask == CanvasMask::TestOutside || (m.flat && m.mask == CanvasMask::None);
            if (m.clearMaskAfter) break;
        }
        if (!inverted || end == batches_.size() ||
            !MaskCovers(QuadView{&vertices_[size_t(indices_[write.firstIndex] / 4) * 4]}, full))
            continue;
        for (size_t k = w; k <= end; ++k)
            for (uint32_t i = batches_[k].firstIndex;
                 i < batches_[k].firstIndex + batches_[k].indexCount; i += 6)
                dropped[indices_[i] / 4] = true;
    }
    for (const CanvasBatch& b : batches_) {
        Rect2D area = b.clip ? b.clip->Intersect(full) : full;
        if (b.mask == CanvasMask::Write) maskBounds.reset();
        for (uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; i += 6) {
            uint32_t quad = indices_[i] / 4;
            QuadView q{&vertices_[size_t(quad) * 4]};
            if (!dropped[quad] && HoleCovers(q, full)) dropped[quad] = true;
            if (dropped[quad]) continue;
            if (b.mask == CanvasMask::Write) {
                Rect2D r = q.Bounds();
                maskBounds =
                    maskBounds ? Rect2D{std::min(maskBounds->x, r.x), std::min(maskBounds->y, r.y),
                                        std::max(maskBounds->x + maskBounds->w, r.x + r.w) -
                                            std::min(maskBounds->x, r.x),
                                        std::max(maskBounds->y + maskBounds->h, r.y + r.h) -
                                            std::min(maskBounds->y, r.y)}
                               : r;
                continue;
            }
            const glm::vec4& c = q.v[0].color;
            bool dim = b.mask == CanvasMask::None && q.PlainBox() && q.v[0].extra.x <= 0.0f &&
                       c.a > 0.0f && c.a < 1.0f && Contains(q.Interior().Intersect(area), centres);
            if (dim) {
                // x -> x (1 - a) + c a, for the scene and every item drawn before the dim.
                float k = 1.0f - c.a;
                glm::vec3 m = glm::vec3(c) * c.a;
                out.tint = {glm::vec3(out.tint) * k + m, out.tint.w * k};
                for (size_t j = 0; j < size_t(quad) * 4; ++j) {
                    // An image shows colour * texture + outline: the tint scales the first and
                    // adds to the second.
                    CanvasVertex& e = vertices_[j];
                    bool image = QuadView{&vertices_[j & ~size_t(3)]}.Kind() == CanvasKind::Image;
                    e.color = {glm::vec3(e.color) * k + (image ? glm::vec3(0.0f) : m), e.color.a};
                    e.outline = {glm::vec3(e.outline) * k + m, e.outline.a};
                }
                dropped[quad] = true;
                continue;
            }
            if (!q.Opaque() || (b.mask != CanvasMask::None && b.mask != CanvasMask::TestOutside))
                continue;
            Rect2D inside = q.Interior().Intersect(area);
            if (inside.Empty()) continue;
            if (b.mask == CanvasMask::TestOutside && maskBounds)
                AppendOutside(inside, *maskBounds, occluders);
            else
                occluders.push_back(inside);
            occluderQuad.resize(occluders.size(), quad);
        }
    }
    // Items off the screen, or wholly under an opaque item drawn after them, are never seen.
    for (const CanvasBatch& b : batches_) {
        if (b.mask == CanvasMask::Write) continue;
        Rect2D area = b.clip ? b.clip->Intersect(full) : full;
        for (uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; i += 6) {
            uint32_t quad = indices_[i] / 4;
            Rect2D r = QuadView{&vertices_[size_t(quad) * 4]}.Bounds().Intersect(area);
            bool hidden = r.Empty();
            for (size_t o = 0; o < occluders.size() && !hidden; ++o)
                hidden = occluderQuad[o] > quad && Contains(occluders[o], r);
            if (hidden) dropped[quad] = true;
        }
    }
    // Take the dims and the hidden items out of the list.
    if (std::find(dropped.begin(), dropped.end(), true) != dropped.end()) {
        std::vector<uint32_t> kept;
        kept.reserve(indices_.size());
        for (CanvasBatch& b : batches_) {
            uint32_t first = uint32_t(kept.size());
            for (uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; i += 6)
                if (!dropped[indices_[i] / 4])
                    kept.insert(kept.end(), indices_.begin() + i, indices_.begin() + i + 6);
            b.firstIndex = first;
            b.indexCount = uint32_t(kept.size()) - first;
        }
        indices_ = std::move(kept);
    }
    if (occluders.empty()) return out;
    Rect2D vis = UncoveredBounds(full, occluders);
    // Whole pixels: a pixel left out is wholly under an occluder.
    float x0 = std::floor(vis.x), y0 = std::floor(vis.y);
    vis = vis.Empty()
              ? Rect2D{0, 0, 0, 0}
              : Rect2D{x0, y0, std::ceil(vis.x + vis.w) - x0, std::ceil(vis.y + vis.h) - y0};
    out.visible = vis;
    for (const Rect2D& o : occluders)
        if (Rect2D r = o.Intersect(vis); !r.Empty()) out.occluders.push_back(r);
    return out;
}

float Canvas2D::Coverage(glm::vec2 screen) const {
    const Rect2D full{0.0f, 0.0f, screen.x, screen.y};
    double pixels = 0.0;
    for (const CanvasBatch& b : batches_) {
        Rect2D area = b.clip ? b.clip->Intersect(full) : full;
        for (uint32_t i = b.firstIndex; i < b.firstIndex + b.indexCount; i += 6) {
            Rect2D r = QuadView{&vertices_[size_t(indices_[i] / 4) * 4]}.Bounds().Intersect(area);
            pixels += double(r.w) * double(r.h);
        }
    }
    double screenPixels = double(screen.x) * double(screen.y);
    return screenPixels > 0.0 ? float(pixels / screenPixels) : 0.0f;
}

}  // namespace hs
