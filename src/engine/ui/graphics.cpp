/*
 * Reads and checks the fields of images and texts, and turns them into draw records for given
 * rectangles. Fields routes enumerations through VisitEnum, which matches names against the tables
 * and collects a message for each unknown one; ReportContent stores these until Awake logs them
 * with the object's path. MakeDraw leaves the component unchanged and limits out-of-range numbers
 * in the record only. The cutout mask separately decides whether a point lies in its shape.
 */
#include "engine/ui/graphics.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"

namespace hs {

namespace {

// An initializer_list only refers to its elements; the tables below are initialised straight from
// braces at namespace scope, so their arrays last as long as they do.
template <class E>
using NameTable = std::initializer_list<std::pair<E, const char*>>;

// Enumerations travel through the field table as names; an unknown name keeps the value.
template <class E>
void VisitEnum(FieldVisitor& v, const char* field, E& value, NameTable<E> names,
               std::string& problems) {
    // Starts as the current value's name, so a visitor that leaves it alone sets the same value
    // again.
    std::string text;
    for (auto& [e, n] : names)
        if (e == value) text = n;
    v(field, text);
    for (auto& [e, n] : names)
        if (text == n) {
            value = e;
            return;
        }
    // Reached only for an unknown name: "fill" for imageType adds "imageType: unknown 'fill',
    // expected simple | filled".
    std::string expected;
    for (auto& [e, n] : names) expected += (expected.empty() ? "" : " | ") + std::string(n);
    problems += (problems.empty() ? "" : "; ") + std::string(field) + ": unknown '" + text +
                "', expected " + expected;
}

const NameTable<Image::Type> kImageTypes = {{Image::Type::Simple, "simple"},
                                            {Image::Type::Filled, "filled"}};
const NameTable<UiFillMethod> kFillMethods = {{UiFillMethod::None, "none"},
                                              {UiFillMethod::Horizontal, "horizontal"},
                                              {UiFillMethod::Vertical, "vertical"},
                                              {UiFillMethod::Radial360, "radial360"}};
const NameTable<Image::Origin> kOrigins = {{Image::Origin::Auto, "auto"},
                                           {Image::Origin::Left, "left"},
                                           {Image::Origin::Right, "right"},
                                           {Image::Origin::Bottom, "bottom"},
                                           {Image::Origin::Top, "top"}};
const NameTable<UiTextAlign> kAligns = {
    {UiTextAlign::UpperLeft, "upperLeft"},       {UiTextAlign::UpperCenter, "upperCenter"},
    {UiTextAlign::UpperRight, "upperRight"},     {UiTextAlign::MiddleLeft, "middleLeft"},
    {UiTextAlign::MiddleCenter, "middleCenter"}, {UiTextAlign::MiddleRight, "middleRight"},
    {UiTextAlign::LowerLeft, "lowerLeft"},       {UiTextAlign::LowerCenter, "lowerCenter"},
    {UiTextAlign::LowerRight, "lowerRight"}};

}  // namespace

// --- Graphic --------------------------------------------------------------------------------

void Graphic::Awake() {
    if (contentProblems_.empty()) return;
    LogWarn("{}: {}: {}", GetObject().Path(), TypeName(), contentProblems_);
    // Cleared so that a further wake does not log the same problems again.
    contentProblems_.clear();
}

void Graphic::ReportContent(std::string problem) {
    contentProblems_ += (contentProblems_.empty() ? "" : "; ") + problem;
}

// --- Image ----------------------------------------------------------------------------------

void Image::Fields(FieldVisitor& v) {
    v("sprite", sprite);
    v("color", color);
    v("cornerRadius", cornerRadius);
    std::string problems;
    VisitEnum(v, "imageType", imageType, kImageTypes, problems);
    VisitEnum(v, "fillMethod", fillMethod, kFillMethods, problems);
    VisitEnum(v, "fillOrigin", fillOrigin, kOrigins, problems);
    v("fillClockwise", fillClockwise);
    v("fillAmount", fillAmount);
    v("raycastTarget", raycastTarget);
    v("renderTexture", renderTexture);
    if (!problems.empty()) ReportContent(problems);
}

// An origin across the fill axis falls back to the natural one: Top with a horizontal fill gives
// Left, Right with a vertical fill gives Bottom. Radial fills accept all four sides.
UiFillOrigin Image::ResolvedFillOrigin() const {
    auto natural =
        fillMethod == UiFillMethod::Horizontal ? UiFillOrigin::Left : UiFillOrigin::Bottom;
    switch (fillOrigin) {
        case Origin::Auto:
            return natural;
        case Origin::Left:
            return fillMethod == UiFillMethod::Vertical ? natural : UiFillOrigin::Left;
        case Origin::Right:
            return fillMethod == UiFillMethod::Vertical ? natural : UiFillOrigin::Right;
        case Origin::Bottom:
            return fillMethod == UiFillMethod::Horizontal ? natural : UiFillOrigin::Bottom;
        case Origin::Top:
            return fillMethod == UiFillMethod::Horizontal ? natural : UiFillOrigin::Top;
    }
    return natural;
}

// Lengths authored on the component are multiplied by pixelScale, while rect is passed on as
// given: a cornerRadius of 8 at scale 1.5 becomes 12, a negative one 0.
UiRectDraw Image::MakeDraw(const UiRect& rect, float rotation, float pixelScale) const {
    UiRectDraw d{.rect = rect,
                 .rotation = rotation,
                 .color = DrawColor(),
                 .cornerRadius = std::max(cornerRadius, 0.0f) * pixelScale,
                 .sprite = sprite,
                 .renderTexture = renderTexture};
    // A simple image keeps the record's default fill fields, so its own fillMethod and fillAmount
    // have no effect.
    if (imageType == Type::Filled) {
        d.fillMethod = fillMethod;
        d.fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
        d.fillOrigin = ResolvedFillOrigin();
        d.fillClockwise = fillClockwise;
    }
    return d;
}

// --- Text -----------------------------------------------------------------------------------

void Text::Fields(FieldVisitor& v) {
    v("text", text);
    v("fontSize", fontSize);
    v("color", color);
    std::string problems;
    VisitEnum(v, "alignment", alignment, kAligns, problems);
    v("outlineColor", outlineColor);
    v("outlineWidth", outlineWidth);
    v("bold", bold);
    v("wrap", wrap);
    v("raycastTarget", raycastTarget);
    if (!problems.empty()) ReportContent(problems);
}

// Font size and outline width scale together: 20 and 2 at scale 1.5 become 30 and 3.
UiTextDraw Text::MakeDraw(const UiRect& rect, float rotation, float pixelScale) const {
    return {.rect = rect,
            .rotation = rotation,
            .text = text,
            .fontSize = std::max(fontSize, 0.0f) * pixelScale,
            .color = DrawColor(),
            .align = alignment,
            .outlineColor = outlineColor,
            .outlineWidth = std::max(outlineWidth, 0.0f) * pixelScale,
            .bold = bold,
            .wrap = wrap};
}

// --- masks ----------------------------------------------------------------------------------

bool CutoutMask::ShapeContains(glm::vec2 local, glm::vec2 min, glm::vec2 max) const {
    if (local.x < min.x || local.y < min.y || local.x > max.x || local.y > max.y) return false;
    const Image* image = GetComponent<Image>();
    // These three sprites are tested as full ellipses, so the middle of "ring" counts as inside.
    // Any other sprite, or no Image, leaves the whole rectangle.
    bool round =
        image && (image->sprite == "circle" || image->sprite == "ring" || image->sprite == "coin");
    if (!round) return true;
    glm::vec2 half = (max - min) * 0.5f;
    // The inclusive edge test above can let a point through on a rectangle without width or
    // height, and the division below needs both halves above 0.
    if (half.x <= 0 || half.y <= 0) return false;
    // Scales the ellipse to a unit circle: in 200 by 100, a point (80, 40) from the centre gives
    // (0.8, 0.8) and 1.28, so it is outside though within the rectangle.
    glm::vec2 d = (local - (min + max) * 0.5f) / half;
    return glm::dot(d, d) <= 1.0f;
}

}  // namespace hs
