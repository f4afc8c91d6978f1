#pragma once
// Fonts as signed-distance glyph atlases and CPU text layout. The layout serves both the 3D
// labels and the 2D canvas; nothing here needs a GL context.

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/result.h"

namespace hs {

/// Horizontal placement of each line inside the layout box.
enum class TextAlign { Left, Center, Right };
/// Vertical placement of the block of lines inside the layout box.
enum class TextVAlign { Top, Middle, Bottom };

/// How to lay out a text. Coordinates are pixels with the origin at the box's top-left, y down.
struct TextLayoutDesc {
    float size = 32.0f;                   ///< line height class: the font's pixel height
    float maxWidth = 0.0f;                ///< wrap words beyond this width; 0 = no wrapping
    glm::vec2 box{0.0f};                  ///< alignment box; a zero side uses the text's own extent
    TextAlign align = TextAlign::Left;    ///< horizontal alignment of each line
    TextVAlign valign = TextVAlign::Top;  ///< vertical alignment of the block
    float lineSpacing = 1.0f;             ///< multiplier of the font's line advance
};

/// One textured quad of a glyph.
struct GlyphQuad {
    glm::vec2 p0{0.0f}, p1{0.0f};    ///< top-left and bottom-right corner in pixels
    glm::vec2 uv0{0.0f}, uv1{0.0f};  ///< atlas coordinates of the same corners
};

/// One laid-out line.
struct TextLine {
    std::string text;       ///< the line's characters (UTF-8) without the break or trailing spaces
    float width = 0.0f;     ///< advance width in pixels
    float x = 0.0f;         ///< left edge after alignment
    float baseline = 0.0f;  ///< y of the baseline after alignment
};

/// Result of a layout.
struct TextLayout {
    std::vector<GlyphQuad> quads;  ///< visible glyphs in reading order
    std::vector<TextLine> lines;   ///< every line, also empty ones
    glm::vec2 size{0.0f};          ///< width of the widest line, height of all lines
    glm::vec2 offset{0.0f};        ///< top-left of the text block after alignment
};

/// A TrueType font baked into a distance-field atlas at a base size.
class Font {
public:
    /// Loads a TrueType file and bakes its atlas at `basePixelSize`. With a `cacheDir` the
    /// atlas baked by an earlier run of the same file and size is read from there instead, and
    /// a fresh bake is stored there (a cache that cannot be read or written only costs time).
    /// `shippedDir` holds atlases baked when the program was built: read when the cache has
    /// none, never written.
    static Result<Font> Load(const std::string& path, float basePixelSize = 48.0f,
                             const std::filesystem::path& cacheDir = {},
                             const std::filesystem::path& shippedDir = {});
    /// Same as Load, from file bytes; `name` appears in error messages.
    static Result<Font> FromMemory(std::vector<uint8_t> ttf, float basePixelSize,
                                   const std::string& name,
                                   const std::filesystem::path& cacheDir = {},
                                   const std::filesystem::path& shippedDir = {});

    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;
    ~Font();

    /// Lays out UTF-8 text: '\n' breaks lines, words wrap to maxWidth, lines align in the box.
    TextLayout Layout(std::string_view text, const TextLayoutDesc& desc) const;
    /// Size of the laid-out text at `size`, wrapped to maxWidth when it is above 0.
    glm::vec2 Measure(std::string_view text, float size, float maxWidth = 0.0f) const;
    /// Distance between baselines at `size`.
    float LineHeight(float size) const;

    /// Atlas pixels, one byte each: 128 on the glyph outline, higher inside.
    const std::vector<uint8_t>& AtlasPixels() const;
    /// Atlas size in pixels.
    glm::ivec2 AtlasSize() const;
    /// Gives the atlas pixels back once a texture holds them (layout reads none of them):
    /// AtlasPixels is empty afterwards, AtlasSize stays.
    void ReleaseAtlasPixels();
    /// Pixel height the atlas was baked at.
    float BaseSize() const;
    /// Atlas value change per base-size pixel of distance (for edge softness in shaders).
    static constexpr float kDistanceScale = 128.0f / 6.0f;

private:
    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

/// Decodes UTF-8; bad sequences become U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace hs
