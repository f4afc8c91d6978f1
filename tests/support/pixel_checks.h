#pragma once
// Pixel measures the window tests share: brightness and white-pixel counts of a frame.
#include <glm/glm.hpp>

#include "engine/render/pixel_image.h"

namespace hs::test {

/// Perceived brightness, 0..255.
inline int Luma(glm::u8vec4 c) {
    return (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
}

/// Near-white pixels (text, labels) in the rectangle [x0, x1) x [y0, y1).
inline int CountWhite(const PixelImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            glm::u8vec4 c = img.At(x, y);
            n += c.r > 235 && c.g > 235 && c.b > 235;
        }
    return n;
}

}  // namespace hs::test
