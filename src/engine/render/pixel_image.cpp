/*
 * Gives pixel access to an RGBA8 buffer and moves it to and from PNG files with the stb libraries,
 * compiled in here as static functions. Failures come back as a failed Status or Result.
 */
#include "engine/render/pixel_image.h"

#include <algorithm>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace hs {

glm::u8vec4 PixelImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return glm::u8vec4(0);
    // The index is computed in size_t so a large image does not overflow int. With width 4, (1, 2)
    // starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void PixelImage::FlipVertically() {
    size_t row = size_t(width) * 4;
    // Rows swap in pairs toward the middle; with height 5, rows 0-4 and 1-3 trade places and row 2
    // stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(pixels.begin() + long(size_t(y) * row),
                         pixels.begin() + long(size_t(y + 1) * row),
                         pixels.begin() + long(size_t(height - 1 - y) * row));
}

Status WritePng(const std::string& path, const PixelImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height) * 4)
        return Fail("png " + path + ": image has no pixels or a wrong buffer size");
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(),
                        image.width * 4))
        return Fail("png " + path + ": cannot write the file");
    return Status::Ok();
}

Result<PixelImage> ReadPng(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (data == nullptr) return Fail("png " + path + ": " + stbi_failure_reason());
    // The pixels are copied because stb's buffer has to go back through stbi_image_free.
    PixelImage img{w, h, std::vector<uint8_t>(data, data + size_t(w) * size_t(h) * 4)};
    stbi_image_free(data);
    return img;
}

}  // namespace hs
