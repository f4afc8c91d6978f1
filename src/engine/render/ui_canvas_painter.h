#pragma once
// Draws the UI through the renderer's 2D canvas: the UiPainter the desktop build uses.
#include <functional>

#include "engine/render/canvas2d.h"
#include "engine/ui/ui_painter.h"

namespace hs {

/// Maps UI draws (rects, sprites, fills, texts, clips, cut-out masks) onto a Canvas2D.
class UiCanvasPainter final : public UiPainter {
public:
    /// textures: looks up render-texture ids of UI images (previews); may be empty.
    explicit UiCanvasPainter(Canvas2D& canvas, std::function<TextureHandle(int)> textures = {})
        : canvas_(canvas), textures_(std::move(textures)) {}
    void DrawRect(const UiRectDraw& draw) override;
    void DrawText(const UiTextDraw& draw) override;
    void PushClip(const UiRect& rect) override;
    void PopClip() override;
    void BeginMask(const UiRectDraw& shape) override;
    void EndMask() override;

private:
    Canvas2D& canvas_;
    std::function<TextureHandle(int)> textures_;
    int maskDepth_ = 0;
};

}  // namespace hs
