#pragma once
// 2D draw list in target pixels (origin top-left, y down) that the UI fills each frame and the
// renderer draws after the 3D scene. Shapes are rounded boxes and distance-field icons and
// glyphs, so one shader draws everything; quads are grouped into batches that change only on
// texture, clip rectangle or mask. CPU only.

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/icons.h"
#include "engine/render/surface.h"

namespace hs {

/// A rectangle in pixels, y down.
struct Rect2D {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;  ///< top-left corner and size

    /// Overlap of two rectangles (zero size when apart).
    Rect2D Intersect(const Rect2D& o) const;
    /// True when width or height is zero or less.
    bool Empty() const { return w <= 0.0f || h <= 0.0f; }
    bool operator==(const Rect2D&) const = default;
};

/// Appends the parts of r outside the hole to out, as up to four bands (top, bottom, left,
/// right); r itself when they do not meet.
void AppendOutside(const Rect2D& r, const Rect2D& hole, std::vector<Rect2D>& out);

/// How much of an item is shown, like a progress bar or a radial timer.
enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial360 };

/// Partial fill. Origins: horizontal 0 = left, 1 = right; vertical 0 = bottom, 1 = top;
/// radial 0 = bottom, 1 = right, 2 = top, 3 = left.
struct FillDesc {
    FillMethod method = FillMethod::None;  ///< kind of fill
    float amount = 1.0f;                   ///< shown fraction in [0,1]
    int origin = 0;                        ///< where the fill starts, see above
    bool clockwise = true;                 ///< radial direction
};

/// Text faces available to the canvas and the 3D labels.
enum class FontStyle : uint8_t { Regular, Bold };

/// Fonts the canvas lays text out with; either may be null (text then falls back to the other).
struct FontSet {
    const Font* regular = nullptr;  ///< normal weight
    const Font* bold = nullptr;     ///< bold weight
    /// The font for a style, falling back to the other; null when both are missing.
    const Font* Get(FontStyle style) const;
};

/// A solid, optionally rounded and outlined rectangle; radius = half the size makes a circle.
struct RectDesc {
    Rect2D rect;                   ///< placement
    glm::vec4 color{1.0f};         ///< fill colour
    float radius = 0.0f;           ///< corner radius in pixels
    float softness = 1.0f;         ///< edge blur in pixels (1 = anti-aliased; large = shadow)
    glm::vec4 outlineColor{0.0f};  ///< border colour, drawn inside the edge
    float outlineWidth = 0.0f;     ///< border width in pixels
    FillDesc fill;                 ///< partial fill
};

/// One of the built-in icons.
struct IconDesc {
    Icon icon = Icon::Circle;      ///< which icon
    Rect2D rect;                   ///< placement (icons are square; keep w == h)
    glm::vec4 color{1.0f};         ///< fill colour
    glm::vec4 outlineColor{0.0f};  ///< outline colour
    float outlineWidth = 0.0f;     ///< outline width in pixels
    FillDesc fill;                 ///< partial fill
};

/// A texture (an uploaded image or a render target's colour).
struct ImageDesc {
    TextureHandle texture;                 ///< what to show
    Rect2D rect;                           ///< placement
    glm::vec4 color{1.0f};                 ///< tint multiplied with the texture
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};  ///< u0, v0 (top), u1, v1 (bottom)
    float radius = 0.0f;                   ///< corner radius in pixels
    FillDesc fill;                         ///< partial fill
};

/// A run of text laid out inside a rectangle.
struct TextDesc {
    std::string_view text;                 ///< UTF-8, '\n' breaks lines
    Rect2D rect;                           ///< layout box
    float size = 24.0f;                    ///< font pixel height
    glm::vec4 color{1.0f};                 ///< text colour
    FontStyle style = FontStyle::Regular;  ///< face
    TextAlign align = TextAlign::Left;     ///< horizontal alignment in the box
    TextVAlign valign = TextVAlign::Top;   ///< vertical alignment in the box
    bool wrap = true;                      ///< wrap words at the box width
    float lineSpacing = 1.0f;              ///< line advance multiplier
    glm::vec4 outlineColor{0.0f};          ///< outline colour
    float outlineWidth = 0.0f;             ///< outline width in pixels
};

/// Shader-facing vertex. Also used for 3D labels (then pos is in world space).
struct CanvasVertex {
    glm::vec3 pos{0.0f};      ///< pixels (z = 0) or world position
    glm::vec2 uv{0.0f};       ///< texture coordinate
    glm::vec2 local{0.0f};    ///< position inside the item, 0..1, y down
    glm::vec4 color{1.0f};    ///< colour
    glm::vec4 shape{0.0f};    ///< kind, corner radius, item width, item height
    glm::vec4 fill{0.0f};     ///< method, amount, origin, clockwise
    glm::vec4 outline{0.0f};  ///< outline colour; images: rgb added to the picture
    glm::vec4 extra{0.0f};    ///< outline width (px or distance threshold), softness, inset,
                              ///< and > 0: the shape is a hole (the mask's alpha), colour outside
};

/// Shader kinds stored in CanvasVertex::shape.x.
enum class CanvasKind : uint8_t { Shape = 0, Image = 1, Distance = 2 };

/// Which texture a batch samples.
struct CanvasTexture {
    /// Source of the texture.
    enum class Source : uint8_t { None, FontRegular, FontBold, Icons, Handle };
    Source source = Source::None;  ///< kind of source
    TextureHandle handle;          ///< for Source::Handle
    bool operator==(const CanvasTexture&) const = default;
};

/// Stencil use of a batch.
enum class CanvasMask : uint8_t { None, Write, Test, TestOutside };

/// A run of indices drawn with one state.
struct CanvasBatch {
    CanvasTexture image;                 ///< colour texture (unit 0)
    CanvasTexture distance;              ///< distance-field texture (unit 1)
    std::optional<Rect2D> clip;          ///< scissor, if any
    CanvasMask mask = CanvasMask::None;  ///< stencil state
    bool clearMaskAfter = false;         ///< the mask ends after this batch
    /// One flat colour, nothing blended: the opaque insides of boxes (their rims and the parts
    /// under a mask stay in the other batches). Drawn with a shader that only writes the colour.
    bool flat = false;
    uint8_t kinds = 0;        ///< 1 << CanvasKind of every item in the batch
    bool fills = false;       ///< some item is partly filled
    uint32_t firstIndex = 0;  ///< first index
    uint32_t indexCount = 0;  ///< number of indices
};

/// What a canvas means for the 3D scene drawn under it, worked out before the scene is drawn.
/// The affine tint x * k + m (k in `tint.w`, m in `tint.rgb`) is what the canvas's leading
/// full-screen dims do to everything under them: blending an untextured dim over a picture is
/// the same as drawing the picture with its colours tinted, so the scene pass tints instead and
/// the screen is not blended over once more.
struct CanvasBackdrop {
    glm::vec4 tint{0.0f, 0.0f, 0.0f, 1.0f};  ///< m (rgb) and k (w); identity: no dim folded in
    /// The scene shows at most inside this rectangle (empty: the canvas covers it all).
    std::optional<Rect2D> visible;
    /// Opaque parts of the canvas inside `visible`: the scene under them is never seen.
    std::vector<Rect2D> occluders;

    bool HidesScene() const { return visible && visible->Empty(); }
};

/// The parts of a wipe's hole quad (in its 0..1 corners) that a cover must still draw: the ring
/// between the quad's bounds and the inside of its rounded shape, where every pixel would be cut
/// out anyway; the whole quad when the shape has no such inside.
std::vector<Rect2D> HoleRing(const std::array<CanvasVertex, 4>& shape);

/// The draw list.
class Canvas2D {
public:
    /// A canvas laying text out with these fonts.
    explicit Canvas2D(FontSet fonts = {});

    /// Empties the list; call once per frame before filling it.
    void Clear();
    /// Adds a rectangle.
    void DrawRect(const RectDesc& desc);
    /// Adds an icon.
    void DrawIcon(const IconDesc& desc);
    /// Adds an image.
    void DrawImage(const ImageDesc& desc);
    /// Adds text; returns the laid-out size (zero without fonts).
    glm::vec2 DrawText(const TextDesc& desc);

    /// Limits later items to the rectangle (intersected with the current clip).
    void PushClip(const Rect2D& rect);
    /// Restores the previous clip; an unmatched pop is ignored with a log line.
    void PopClip();
    /// Later items show only inside this shape (or, inverted, only outside it: a cut-out)
    /// until EndMask. Masks do not nest.
    void BeginMask(const RectDesc& shape, bool inverted = false);
    /// Ends the mask begun by BeginMask.
    void EndMask();
    /// Turns the following items by degrees (counter-clockwise on screen) about a pivot in
    /// pixels, until ResetRotation (a spinning wheel, a tilted arrow).
    void SetRotation(float degrees, glm::vec2 pivot);
    /// Back to unrotated items.
    void ResetRotation() { rotCos_ = 1.0f, rotSin_ = 0.0f; }

    /// Vertices of all items.
    const std::vector<CanvasVertex>& Vertices() const { return vertices_; }
    /// Triangle indices, six per quad.
    const std::vector<uint32_t>& Indices() const { return indices_; }
    /// Batches in draw order.
    const std::vector<CanvasBatch>& Batches() const { return batches_; }
    /// Fonts the canvas uses.
    const FontSet& Fonts() const { return fonts_; }

    /// Before the scene is drawn under the list: takes out full-screen untextured dims (tinting
    /// the items before them, which the dims covered) and returns them as
    /// the scene's tint, with the parts of the screen the list covers opaquely. The picture
    /// stays the same when the scene is drawn tinted and not under the opaque parts.
    CanvasBackdrop TakeBackdrop(glm::vec2 screen);
    /// Pixels the list's items cover (each item's bounds, clipped to its clip and the screen;
    /// stencil-only mask shapes count: they are shaded too), over the screen's pixels.
    float Coverage(glm::vec2 screen) const;

private:
    struct Quad {
        Rect2D rect;
        glm::vec4 uv;
        CanvasKind kind;
        glm::vec4 color, outline;
        glm::vec4 shape, fill, extra;
        glm::vec4 local{0.0f, 0.0f, 1.0f, 1.0f};  ///< the quad's corners in the item, 0..1
    };
    void AddQuad(const Quad& q, CanvasTexture image, CanvasTexture distance, bool flat = false);
    // The part `piece` of the item q (local coordinates and uv follow), in the current batch.
    void AddPiece(const Quad& q, const Rect2D& piece);
    // Draws an opaque box as flat insides and blended rims; false when not worth it.
    bool AddSplitBox(const Quad& q, float inset);
    CanvasBatch& BatchFor(CanvasTexture image, CanvasTexture distance, bool flat = false);
    bool Culled(const Rect2D& r) const;

    FontSet fonts_;
    std::vector<CanvasVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<CanvasBatch> batches_;
    std::vector<Rect2D> clips_;
    CanvasMask mask_ = CanvasMask::None;
    std::optional<Rect2D> maskBounds_;  // bounds of the current mask's shape
    // The current inverted mask's shape, when a box can draw the hole itself (an untilted
    // plain box): the box then covers the shape's quad with the shape cut out, and the mask
    // needs no stencil unless another item uses it.
    std::optional<std::array<CanvasVertex, 4>> maskShape_;
    size_t maskBatch_ = 0;   // the batch that writes the stencil
    bool maskUsed_ = false;  // an item was drawn through the stencil
    float rotCos_ = 1.0f, rotSin_ = 0.0f;
    glm::vec2 rotPivot_{0.0f};
    bool newBatch_ = true;
};

/// Vertex attributes for a fill, as the shader reads them.
glm::vec4 PackFill(const FillDesc& fill);
/// Distance-field threshold for an outline `widthPixels` wide on glyphs drawn at `pixelsPerBase`
/// screen pixels per atlas pixel.
float OutlineThreshold(float widthPixels, float pixelsPerBase);

}  // namespace hs
