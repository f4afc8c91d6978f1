#pragma once
// The seam between the UI and whatever draws it. UiSystem::Paint walks the canvases and emits
// rectangles, texts, clips and masks into a UiPainter; the renderer implements it, tests record.
//
// Coordinates are screen pixels: origin at the top-left corner of the window, y down (the same
// units the pointer comes in). Rectangles are given unrotated with their top-left corner; a
// non-zero rotation turns the rectangle about its centre, counter-clockwise as seen on screen.
//
// Sprite names are passed through untouched. The renderer draws these procedurally: "rounded",
// "circle", "ring", "coin", "star", "lock", "check", "gear", "home", "cart", "play", "video",
// "plus", "cross", "arrow", "panel"; "" is a plain (optionally rounded) rectangle. Any other
// name is a sprite asset the renderer looks up.
#include <glm/glm.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace hs {

/// An axis-aligned rectangle in screen pixels (top-left corner, y down).
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(glm::vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    bool operator==(const UiRect&) const = default;
};

/// How an image is revealed by its fill amount.
enum class UiFillMethod { None, Horizontal, Vertical, Radial360 };

/// Where a fill starts. Horizontal: Left or Right; vertical: Bottom or Top; radial: any.
enum class UiFillOrigin { Left, Right, Bottom, Top };

/// Nine-way text alignment inside its rectangle.
enum class UiTextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

/// One filled rectangle, sprite or render-texture image.
struct UiRectDraw {
    UiRect rect;
    float rotation = 0;       ///< degrees about the centre, counter-clockwise on screen
    glm::vec4 color{1.0f};    ///< straight (not premultiplied) RGBA
    float cornerRadius = 0;   ///< pixels
    std::string_view sprite;  ///< valid during the call only
    UiFillMethod fillMethod = UiFillMethod::None;
    float fillAmount = 1;  ///< 0..1, used when fillMethod is not None
    UiFillOrigin fillOrigin = UiFillOrigin::Left;
    bool fillClockwise = true;  ///< radial fills: direction as seen on screen
    int renderTexture = 0;      ///< non-zero: draw that render texture instead of the sprite
};

/// One text run laid out by the painter inside its rectangle.
struct UiTextDraw {
    UiRect rect;
    float rotation = 0;     ///< degrees about the centre, counter-clockwise on screen
    std::string_view text;  ///< UTF-8, valid during the call only
    float fontSize = 0;     ///< pixels
    glm::vec4 color{1.0f};
    UiTextAlign align = UiTextAlign::MiddleCenter;
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float outlineWidth = 0;  ///< pixels; 0 draws no outline
    bool bold = false;
    bool wrap = true;  ///< wrap at the rectangle's width; otherwise one line per '\n'
};

/// Receives the UI's drawing in paint order (later draws cover earlier ones).
class UiPainter {
public:
    virtual ~UiPainter() = default;
    virtual void DrawRect(const UiRectDraw& draw) = 0;
    virtual void DrawText(const UiTextDraw& draw) = 0;
    /// Limits the following draws to the rectangle, intersected with the current clip.
    virtual void PushClip(const UiRect& rect) = 0;
    /// Restores the clip of the matching PushClip.
    virtual void PopClip() = 0;
    /// Cut-out mask: until EndMask, nothing is drawn inside the shape (a stencil). Masks nest.
    virtual void BeginMask(const UiRectDraw& shape) = 0;
    virtual void EndMask() = 0;
};

/// A painter that records every call, for tests and debugging.
class RecordingPainter final : public UiPainter {
public:
    enum class Kind { Rect, Text, PushClip, PopClip, BeginMask, EndMask };
    /// One recorded call; the string views of the draws are cleared, use name instead.
    struct Op {
        Kind kind = Kind::Rect;
        UiRectDraw rect;   ///< Rect and BeginMask
        UiTextDraw text;   ///< Text
        UiRect clip;       ///< PushClip
        std::string name;  ///< the sprite of a rect or mask, the string of a text
    };

    void DrawRect(const UiRectDraw& draw) override;
    void DrawText(const UiTextDraw& draw) override;
    void PushClip(const UiRect& rect) override;
    void PopClip() override;
    void BeginMask(const UiRectDraw& shape) override;
    void EndMask() override;

    const std::vector<Op>& Ops() const { return ops_; }
    /// One short line per call: "rect:circle", "text:Play", "clip", "/clip", "mask:circle",
    /// "/mask".
    std::vector<std::string> Summary() const;
    void Clear() { ops_.clear(); }

private:
    std::vector<Op> ops_;
};

}  // namespace hs
