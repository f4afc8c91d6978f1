/*
 * Keeps a baked glyph atlas on disk as one binary file: a fixed header, one record per glyph, then
 * the raw pixels. The key hashed from the font bytes and bake settings names the file and is
 * repeated in its header, so an atlas is accepted only for the exact inputs that made it. Reading
 * treats each mismatch as a miss and returns nothing, while writing fills a temporary file and
 * renames it into place.
 */
#include "engine/render/glyph_cache.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hs {

namespace {

// Part of both the header and the hash, so changing it when Header or Record changes layout gives
// new file names and also rejects files written before.
constexpr char kMagic[8] = {'H', 'S', 'G', 'L', 'Y', 'P', 'H', '1'};
// These limits are checked before any memory is reserved, so a damaged header cannot ask for a
// huge buffer; the largest atlas accepted is 8192 * 8192 bytes, 64 MiB.
constexpr uint32_t kMaxGlyphs = 1u << 16;
constexpr int kMaxSide = 8192;

// Fixed-size fields in the file's own order; the file is only read back on this machine.
struct Header {
    char magic[8];
    uint64_t key;
    uint32_t glyphs;
    int32_t width, height;
};

// Written as raw memory, 44 bytes each: ten 4-byte fields, the flag, and explicit padding that is
// zeroed along with the rest.
struct Record {
    uint32_t codepoint;
    float advance, offset[2], extent[2], uv0[2], uv1[2];
    uint8_t visible;
    uint8_t pad[3];
};

bool Finite(const Record& r) {
    for (float v : {r.advance, r.offset[0], r.offset[1], r.extent[0], r.extent[1]})
        if (!std::isfinite(v)) return false;
    // Texture coordinates must also lie in 0..1; the negated test rejects NaN as well, since every
    // comparison with NaN is false.
    for (float v : {r.uv0[0], r.uv0[1], r.uv1[0], r.uv1[1]})
        if (!(v >= 0.0f && v <= 1.0f)) return false;
    return true;
}

}  // namespace

uint64_t GlyphCacheKey(std::span<const uint8_t> ttf, std::span<const uint8_t> bakeSettings) {
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](std::span<const uint8_t> bytes) {
        for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    };
    mix(std::span(reinterpret_cast<const uint8_t*>(kMagic), sizeof kMagic));
    mix(ttf);
    mix(bakeSettings);
    return h;
}

std::filesystem::path GlyphCacheFile(const std::filesystem::path& dir, uint64_t key) {
    // Zero-padded to 16 hex digits, so key 255 gives 00000000000000ff.glyphs.
    return dir / fmt::format("{:016x}.glyphs", key);
}

std::optional<BakedAtlas> ReadGlyphCache(const std::filesystem::path& dir, uint64_t key) {
    std::ifstream in(GlyphCacheFile(dir, key), std::ios::binary);
    if (!in) return std::nullopt;
    Header h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return std::nullopt;
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.key != key || h.glyphs > kMaxGlyphs ||
        h.width < 1 || h.width > kMaxSide || h.height < 1 || h.height > kMaxSide)
        return std::nullopt;
    BakedAtlas atlas;
    atlas.size = {h.width, h.height};
    atlas.glyphs.reserve(h.glyphs);
    for (uint32_t i = 0; i < h.glyphs; ++i) {
        Record r{};
        if (!in.read(reinterpret_cast<char*>(&r), sizeof r) || !Finite(r) || r.visible > 1)
            return std::nullopt;
        atlas.glyphs.push_back({.codepoint = r.codepoint,
                                .advance = r.advance,
                                .offset = {r.offset[0], r.offset[1]},
                                .extent = {r.extent[0], r.extent[1]},
                                .uv0 = {r.uv0[0], r.uv0[1]},
                                .uv1 = {r.uv1[0], r.uv1[1]},
                                .visible = r.visible == 1});
    }
    atlas.pixels.resize(size_t(h.width) * size_t(h.height));
    if (!in.read(reinterpret_cast<char*>(atlas.pixels.data()),
                 std::streamsize(atlas.pixels.size())))
        return std::nullopt;
    if (in.peek() != std::char_traits<char>::eof()) return std::nullopt;  // trailing bytes
    return atlas;
}

bool WriteGlyphCache(const std::filesystem::path& dir, uint64_t key, const BakedAtlas& atlas) {
    // The reader derives the pixel count from width times height, so a buffer of another length
    // would make the stored file unreadable.
    if (atlas.glyphs.size() > kMaxGlyphs ||
        atlas.pixels.size() != size_t(atlas.size.x) * size_t(atlas.size.y))
        return false;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return false;
    const std::filesystem::path file = GlyphCacheFile(dir, key);
    // Another process may bake the same face at the same time: each writes its own file and
    // the rename makes one of them whole.
    std::filesystem::path aside = file;
    // The temporary file sits in the same directory, which keeps the rename within one file
    // system, where it replaces an existing file in one step.
    aside += fmt::format(".{}.tmp", ::getpid());
    {
        // The inner scope closes the stream before the rename below.
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        Header h{};
        std::memcpy(h.magic, kMagic, sizeof kMagic);
        h.key = key;
        h.glyphs = uint32_t(atlas.glyphs.size());
        h.width = atlas.size.x;
        h.height = atlas.size.y;
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        for (const BakedGlyph& g : atlas.glyphs) {
            Record r{};
            r.codepoint = g.codepoint;
            r.advance = g.advance;
            r.offset[0] = g.offset.x;
            r.offset[1] = g.offset.y;
            r.extent[0] = g.extent.x;
            r.extent[1] = g.extent.y;
            r.uv0[0] = g.uv0.x;
            r.uv0[1] = g.uv0.y;
            r.uv1[0] = g.uv1.x;
            r.uv1[1] = g.uv1.y;
            r.visible = g.visible ? 1 : 0;
            out.write(reinterpret_cast<const char*>(&r), sizeof r);
        }
        out.write(reinterpret_cast<const char*>(atlas.pixels.data()),
                  std::streamsize(atlas.pixels.size()));
        if (!out) {
            out.close();
            std::filesystem::remove(aside, error);
            return false;
        }
    }
    std::filesystem::rename(aside, file, error);
    if (!error) return true;
    std::filesystem::remove(aside, error);
    return false;
}

}  // namespace hs
