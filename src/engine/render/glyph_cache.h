#pragma once
// Baked glyph atlases kept on disk between runs: baking the distance fields is most of
// start-up's CPU time, and a face baked once at a size comes out the same every time.

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <optional>
#include <span>
#include <vector>

namespace hs {

/// One glyph of a baked atlas.
struct BakedGlyph {
    uint32_t codepoint = 0;
    float advance = 0.0f;  ///< base-size pixels
    glm::vec2 offset{0.0f}, extent{0.0f};
    glm::vec2 uv0{0.0f}, uv1{0.0f};
    bool visible = false;
};

/// A face's baked atlas.
struct BakedAtlas {
    std::vector<BakedGlyph> glyphs;
    std::vector<uint8_t> pixels;  ///< one byte per texel, rows of size.x
    glm::ivec2 size{0};
};

/// FNV-1a over the font file and everything else the bake depends on.
uint64_t GlyphCacheKey(std::span<const uint8_t> ttf, std::span<const uint8_t> bakeSettings);

/// The file in `dir` that holds the atlas of `key`.
std::filesystem::path GlyphCacheFile(const std::filesystem::path& dir, uint64_t key);

/// The atlas stored under `key`; none when the file is missing, of another key or damaged.
std::optional<BakedAtlas> ReadGlyphCache(const std::filesystem::path& dir, uint64_t key);

/// Stores the atlas under `key` (whole or not at all: written aside, then renamed). False when
/// it could not be written; the caller bakes again next time.
bool WriteGlyphCache(const std::filesystem::path& dir, uint64_t key, const BakedAtlas& atlas);

}  // namespace hs
