/*
 * Translates UI draw records into Canvas2D calls. A rectangle becomes an image, an icon or a plain
 * shape, tried in that order, and mask shapes go through the same conversion as plain shapes.
 * Rotation is set on the canvas for a single draw and reset after it, while clips and masks span
 * calls, so a push or begin needs its matching pop or end.
 */
#include "engine/render/ui_canvas_painter.h"

#include <algorithm>

#include "engine/render/icons.h"

namespace hs {

namespace {

Rect2D ToRect(const UiRect& r) {
    return {r.x, r.y, r.width, r.height};
}

// Origins become small integers whose meaning depends on the method: 1 is right for a horizontal
// fill but top for a vertical one.
FillDesc ToFill(const UiRectDraw& d) {
    FillDesc f;
    f.amount = std::clamp(d.fillAmount, 0.0f, 1.0f);
    f.clockwise = d.fillClockwise;
    switch (d.fillMethod) {
        case UiFillMethod::None:
            f.method = FillMethod::None;
            break;
        case UiFillMethod::Horizontal:
            f.method = FillMethod::Horizontal;
            f.origin = d.fillOrigin == UiFillOrigin::Right ? 1 : 0;
            break;
        case UiFillMethod::Vertical:
            f.method = FillMethod::Vertical;
            f.origin = d.fillOrigin == UiFillOrigin::Top ? 1 : 0;
            break;
        case UiFillMethod::Radial360:
            f.method = FillMethod::Radial360;
            f.origin = d.fillOrigin == UiFillOrigin::Bottom  ? 0
                       : d.fillOrigin == UiFillOrigin::Right ? 1
                       : d.fillOrigin == UiFillOrigin::Top   ? 2
                                                             : 3;
            break;
    }
    return f;
}

RectDesc ShapeOf(const UiRectDraw& d) {
    RectDesc r;
    r.rect = ToRect(d.rect);
    r.color = d.color;
    r.fill = ToFill(d);
    bool round = d.sprite == "circle";
    r.radius = round ? std::min(d.rect.width, d.rect.height) * 0.5f : d.cornerRadius;
    // A rounded sprite without its own radius gets a fifth of the shorter side, so 100 by 40 gives
    // 8.
    if (d.sprite == "rounded" && d.cornerRadius <= 0.0f)
        r.radius = std::min(d.rect.width, d.rect.height) * 0.2f;
    return r;
}

}  // namespace

void UiCanvasPainter::DrawRect(const UiRectDraw& d) {
    if (d.color.a <= 0.0f) return;
    bool rotated = d.rotation != 0.0f;
    if (rotated) canvas_.SetRotation(d.rotation, d.rect.Center());
    // Without a lookup function, a draw naming a render texture falls through to the icon or shape
    // branch.
    if (d.renderTexture != 0 && textures_) {
        ImageDesc img;
        img.texture = textures_(d.renderTexture);
        img.rect = ToRect(d.rect);
        img.color = d.color;
        img.radius = d.cornerRadius;
        img.fill = ToFill(d);
        // An id that finds no texture draws nothing, yet still reaches the rotation reset below.
        if (img.texture) canvas_.DrawImage(img);
    } else if (auto icon = IconFromName(d.sprite);
               icon && d.sprite != "rounded" && d.sprite != "circle") {
        // Icons are square: centre the largest square that fits.
        float side = std::min(d.rect.width, d.rect.height);
        IconDesc desc;
        desc.icon = *icon;
        // A 100 by 40 rect gives side 40, shifted 30 in x and 0 in y.
        desc.rect = {d.rect.x + (d.rect.width - side) * 0.5f,
                     d.rect.y + (d.rect.height - side) * 0.5f, side, side};
        desc.color = d.color;
        desc.fill = ToFill(d);
        canvas_.DrawIcon(desc);
    } else {
        canvas_.DrawRect(ShapeOf(d));
    }
    if (rotated) canvas_.ResetRotation();
}

void UiCanvasPainter::DrawText(const UiTextDraw& d) {
    if (d.text.empty() || d.color.a <= 0.0f) return;
    TextDesc t;
    t.text = d.text;
    t.rect = ToRect(d.rect);
    t.size = d.fontSize;
    t.color = d.color;
    t.style = d.bold ? FontStyle::Bold : FontStyle::Regular;
    // Alignments are numbered row by row in threes: 5 gives column 2, right, and row 1, middle.
    int a = int(d.align);
    t.align = a % 3 == 0 ? TextAlign::Left : a % 3 == 1 ? TextAlign::Center : TextAlign::Right;
    t.valign = a / 3 == 0 ? TextVAlign::Top : a / 3 == 1 ? TextVAlign::Middle : TextVAlign::Bottom;
    t.wrap = d.wrap;
    t.outlineColor = d.outlineColor;
    t.outlineWidth = d.outlineWidth;
    bool rotated = d.rotation != 0.0f;
    if (rotated) canvas_.SetRotation(d.rotation, d.rect.Center());
    canvas_.DrawText(t);
    if (rotated) canvas_.ResetRotation();
}

void UiCanvasPainter::PushClip(const UiRect& rect) {
    canvas_.PushClip(ToRect(rect));
}
void UiCanvasPainter::PopClip() {
    canvas_.PopClip();
}

void UiCanvasPainter::BeginMask(const UiRectDraw& shape) {
    // The canvas has one mask level; inner cut-outs draw unmasked rather than wrongly.
    if (maskDepth_++ == 0) canvas_.BeginMask(ShapeOf(shape), /*inverted=*/true);
}

// Only the call that brings the depth back to zero ends the canvas mask; a surplus call at zero is
// ignored, so the depth can't go negative.
void UiCanvasPainter::EndMask() {
    if (maskDepth_ > 0 && --maskDepth_ == 0) canvas_.EndMask();
}

}  // namespace hs
