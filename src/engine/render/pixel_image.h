#pragma once
// RGBA8 images on the CPU and PNG files, for screenshots and for checking rendered frames.

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace hs {

/// 8-bit RGBA pixels, row-major, top row first.
struct PixelImage {
    int width = 0;                ///< pixels per row
    int height = 0;               ///< rows
    std::vector<uint8_t> pixels;  ///< width * height * 4 bytes

    /// Colour at (x, y) from the top-left; (0,0,0,0) outside the image.
    glm::u8vec4 At(int x, int y) const;
    /// Flips the rows (GL reads bottom row first).
    void FlipVertically();
};

/// Writes the image as a PNG file.
Status WritePng(const std::string& path, const PixelImage& image);
/// Reads a PNG (or any format the decoder knows) as RGBA8.
Result<PixelImage> ReadPng(const std::string& path);

}  // namespace hs
