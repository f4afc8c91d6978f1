#pragma once
// What the UI draws: images (sprites, fills, render-texture previews) and texts, and the two
// masks that limit what their children show. Sizes are canvas units; the painter gets pixels.
//
// Enumerations are written in content as names: imageType "simple" | "filled";
// fillMethod "horizontal" | "vertical" | "radial360" | "none"; fillOrigin "auto" | "left" | "right"
// | "bottom" | "top" (auto: left for horizontal, bottom for vertical and radial); alignment
// "upperLeft" ... "middleCenter" ... "lowerRight". An unknown name keeps the default and is
// reported once, with the object's path, when the component wakes.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/ui_painter.h"

namespace hs {

/// Base of what the UI draws and hit-tests: colour, pointer blocking and a control's tint.
class Graphic : public Component {
public:
    HS_FAMILY_HEAD(Graphic)
    static constexpr const char* kTypeName = "Graphic";  ///< for reference messages only
    glm::vec4 color{1.0f};
    bool raycastTarget = true;  ///< receives and blocks the pointer
    /// Multiplied into the colour when drawn; set by a Button that targets this graphic.
    glm::vec4 tint{1.0f};

    void Awake() override;
    /// The colour the painter gets.
    glm::vec4 DrawColor() const { return color * tint; }

protected:
    /// Records a content problem reported when the component wakes.
    void ReportContent(std::string problem);

private:
    std::string contentProblems_;
};

/// A sprite, a procedural shape, a colour block or a render texture, with optional fill.
class Image : public Graphic {
    HS_COMPONENT(Image)
public:
    HS_FAMILY_HEAD(Image)
    enum class Type { Simple, Filled };

    std::string sprite;      ///< procedural name or sprite asset; "" a plain rectangle
    float cornerRadius = 0;  ///< canvas units
    Type imageType = Type::Simple;
    UiFillMethod fillMethod = UiFillMethod::Horizontal;  ///< used when imageType is Filled
    /// Where the fill starts; Auto picks the method's natural start.
    enum class Origin { Auto, Left, Right, Bottom, Top } fillOrigin = Origin::Auto;
    bool fillClockwise = true;
    float fillAmount = 1;   ///< 0..1
    int renderTexture = 0;  ///< non-zero: shows that render texture (skin previews)

    void Fields(FieldVisitor& v) override;
    /// The fill origin the painter gets, valid for the method.
    UiFillOrigin ResolvedFillOrigin() const;
    /// The draw for this image placed in a screen rectangle at a pixel scale.
    UiRectDraw MakeDraw(const UiRect& rect, float rotation, float pixelScale) const;
};

/// A text run; layout and glyphs are the painter's.
class Text : public Graphic {
    HS_COMPONENT(Text)
public:
    HS_FAMILY_HEAD(Text)
    Text() { raycastTarget = false; }
    std::string text;
    float fontSize = 36;  ///< canvas units
    UiTextAlign alignment = UiTextAlign::MiddleCenter;
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float outlineWidth = 0;  ///< canvas units; 0 draws no outline
    bool bold = false;
    bool wrap = true;

    void Fields(FieldVisitor& v) override;
    /// The draw for this text placed in a screen rectangle at a pixel scale.
    UiTextDraw MakeDraw(const UiRect& rect, float rotation, float pixelScale) const;
};

/// Clips its children to its own rectangle (drawing and pointer).
class RectMask : public Component {
    HS_COMPONENT(RectMask)
public:
    HS_FAMILY_HEAD(RectMask)
};

/// Cuts its shape out of its children: they are drawn and hit only outside it. The shape is the
/// object's own Image (sprite and corner radius), which is not drawn itself; without an Image
/// it is the plain rectangle. Used for the screen wipe: a hole over a full-screen cover.
class CutoutMask : public Component {
    HS_COMPONENT(CutoutMask)
public:
    HS_FAMILY_HEAD(CutoutMask)
    /// True when a local point (pivot origin) lies inside the shape of a frame min..max.
    bool ShapeContains(glm::vec2 local, glm::vec2 min, glm::vec2 max) const;
};

}  // namespace hs
