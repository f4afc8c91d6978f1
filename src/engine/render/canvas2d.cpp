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

bool Compatible(const CanvasTexture& a, const CanvasTexture& b) {
    using S = CanvasTexture::Source;
    return a.source == S::None || b.source == S::None || a == b;
}

}  // namespace

Rect2D Rect2D::Intersect(const Rect2D& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(x + w, o.x + o.w), y1 = std::min(y + h, o.y + o.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

const Font* FontSet::Get(FontStyle style) const {
    const Font* wanted = style == FontStyle::Bold ? bold : regular;
    return wanted != nullptr ? wanted : (regular != nullptr ? regular : bold);
}

glm::vec4 PackFill(const FillDesc& fill) {
    return {float(fill.method), std::clamp(fill.amount, 0.0f, 1.0f), float(fill.origin),
            fill.clockwise ? 1.0f : 0.0f};
}

float OutlineThreshold(float widthPixels, float pixelsPerBase) {
    if (widthPixels <= 0.0f || pixelsPerBase <= 0.0f) return 0.5f;
    float t = 0.5f - widthPixels / pixelsPerBase * Font::kDistanceScale / 255.0f;
    return std::clamp(t, 0.02f, 0.5f);
}

Canvas2D::Canvas2D(FontSet fonts) : fonts_(fonts) {}

void Canvas2D::Clear() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    clips_.clear();
    mask_ = CanvasMask::None;
    newBatch_ = true;
}

bool Canvas2D::Culled(const Rect2D& r) const {
    if (r.Empty()) return true;
    return !clips_.empty() && r.Intersect(clips_.back()).Empty();
}

CanvasBatch& Canvas2D::BatchFor(CanvasTexture image, CanvasTexture distance) {
    if (!newBatch_ && !batches_.empty()) {
        CanvasBatch& b = batches_.back();
        if (Compatible(b.image, image) && Compatible(b.distance, distance)) {
            if (image.source != CanvasTexture::Source::None) b.image = image;
            if (distance.source != CanvasTexture::Source::None) b.distance = distance;
            return b;
        }
    }
    CanvasBatch b;
    b.image = image;
    b.distance = distance;
    if (!clips_.empty()) b.clip = clips_.back();
    b.mask = mask_;
    b.firstIndex = uint32_t(indices_.size());
    batches_.push_back(b);
    newBatch_ = false;
    return batches_.back();
}

void Canvas2D::AddQuad(const Quad& q, CanvasTexture image, CanvasTexture distance) {
    CanvasBatch& batch = BatchFor(image, distance);
    uint32_t base = uint32_t(vertices_.size());
    const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const glm::vec2& c : corners) {
        CanvasVertex v;
        glm::vec2 p{q.rect.x + c.x * q.rect.w, q.rect.y + c.y * q.rect.h};
        if (rotSin_ != 0.0f || rotCos_ != 1.0f) {
            // y points down, so a counter-clockwise turn on screen subtracts from y.
            glm::vec2 d = p - rotPivot_;
            p = rotPivot_ +
                glm::vec2(d.x * rotCos_ + d.y * rotSin_, -d.x * rotSin_ + d.y * rotCos_);
        }
        v.pos = {p.x, p.y, 0.0f};
        v.uv = {c.x < 0.5f ? q.uv.x : q.uv.z, c.y < 0.5f ? q.uv.y : q.uv.w};
        v.local = c;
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
}

void Canvas2D::DrawRect(const RectDesc& d) {
    if (Culled(d.rect) && mask_ != CanvasMask::Write) return;
    float radius = std::clamp(d.radius, 0.0f, std::min(d.rect.w, d.rect.h) * 0.5f);
    AddQuad({d.rect,
             glm::vec4(0, 0, 1, 1),
             CanvasKind::Shape,
             d.color,
             d.outlineColor,
             {0, radius, d.rect.w, d.rect.h},
             PackFill(d.fill),
             {d.outlineWidth, std::max(d.softness, 0.01f), 0, 0}},
            {}, {});
}

void Canvas2D::DrawIcon(const IconDesc& d) {
    if (Culled(d.rect)) return;
    const IconAtlas& layout = IconLayout();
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
    CanvasTexture source{
        font == fonts_.bold ? CanvasTexture::Source::FontBold : CanvasTexture::Source::FontRegular,
        {}};
    float threshold = OutlineThreshold(d.outlineWidth, d.size / font->BaseSize());
    for (const GlyphQuad& g : layout.quads) {
        Rect2D r{d.rect.x + g.p0.x, d.rect.y + g.p0.y, g.p1.x - g.p0.x, g.p1.y - g.p0.y};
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

void Canvas2D::SetRotation(float degrees, glm::vec2 pivot) {
    float r = glm::radians(degrees);
    rotCos_ = std::cos(r);
    rotSin_ = std::sin(r);
    rotPivot_ = pivot;
}

void Canvas2D::PushClip(const Rect2D& rect) {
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
    DrawRect(shape);
    if (batches_.empty() || batches_.back().mask != CanvasMask::Write) {
        // The shape was empty; keep a batch so EndMask has something to close.
        CanvasBatch b;
        b.mask = CanvasMask::Write;
        b.firstIndex = uint32_t(indices_.size());
        batches_.push_back(b);
    }
    mask_ = inverted ? CanvasMask::TestOutside : CanvasMask::Test;
    newBatch_ = true;
}

void Canvas2D::EndMask() {
    if (mask_ != CanvasMask::Test && mask_ != CanvasMask::TestOutside) {
        LogOnce(LogLevel::Warn, "render: canvas EndMask without BeginMask is ignored");
        return;
    }
    batches_.back().clearMaskAfter = true;
    mask_ = CanvasMask::None;
    newBatch_ = true;
}

}  // namespace hs
