/*
 * Turns a TrueType font into a distance-field glyph atlas and lays out UTF-8 text as quads that
 * point into it. Loading reads the file, takes the metrics from it, then fetches the baked glyphs
 * from a cache directory or bakes them and stores the result. Layout works on the glyph table in
 * base-size pixels and scales to the requested size, so one atlas serves many sizes. The table
 * must hold '?' before a Font is handed out, because glyph lookup ends there.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/render/glyph_cache.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace hs {
namespace {

// Margin in bitmap pixels round each glyph, where the field falls off outside the outline. This
// and the two constants after it are part of BakeSettings, so changing one changes the input of
// the cache key.
constexpr int kPadding = 6;
constexpr unsigned char kOnEdge = 128;
constexpr int kAtlasWidth = 1024;
constexpr char32_t kReplacement = 0xFFFD;
// Threads one face's bake may use; two faces bake at once.
constexpr size_t kMaxBakeThreads = 4;

// Printable ASCII, Latin-1 and the punctuation that shop and stage texts tend to use.
std::vector<char32_t> BakedCodepoints() {
    // The list gives 95 + 96 + 9 + 1 = 201 code points in rising order. Its contents and order
    // also feed BakeSettings, so an edit here leads to a new bake.
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (char32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (char32_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC})
        cps.push_back(c);
    cps.push_back(kReplacement);
    return cps;
}

// A glyph without a bitmap, such as the space, stays invisible but still moves the pen by its
// advance.
struct Glyph {
    float advance = 0.0f;    // base-size pixels
    glm::vec2 offset{0.0f};  // bitmap top-left relative to the pen on the baseline
    glm::vec2 extent{0.0f};  // bitmap size in base-size pixels
    glm::vec2 uv0{0.0f}, uv1{0.0f};
    bool visible = false;
};

}  // namespace

// info points into the bytes of ttf and does not own them, so ttf must stay unchanged as long as
// the font lives: kerning is read from it during layout.
struct Font::Impl {
    std::vector<uint8_t> ttf;
    stbtt_fontinfo info{};
    float baseSize = 48.0f;
    float scale = 1.0f;  // font units to base-size pixels
    float ascent = 0.0f, descent = 0.0f, lineGap = 0.0f;
    std::unordered_map<char32_t, Glyph> glyphs;
    std::vector<uint8_t> atlas;
    glm::ivec2 atlasSize{0};

    // Tries the character, then U+FFFD, then '?'. The last lookup is dereferenced unchecked, which
    // relies on FromMemory refusing a font without '?'.
    const Glyph& Find(char32_t c) const {
        auto it = glyphs.find(c);
        if (it == glyphs.end()) it = glyphs.find(kReplacement);
        if (it == glyphs.end()) it = glyphs.find(U'?');
        return it->second;
    }
    float Kern(char32_t a, char32_t b) const {
        // Zero stands for no previous character.
        if (a == 0) return 0.0f;
        return float(stbtt_GetCodepointKernAdvance(&info, int(a), int(b))) * scale;
    }
    void Bake();
    BakedAtlas Baked() const;
    void Take(BakedAtlas baked);
};

// Everything besides the font file that decides the baked atlas.
std::vector<uint8_t> BakeSettings(float baseSize) {
    std::vector<uint8_t> out;
    // Appends a value's raw bytes, so it suits plain numbers only, not types with pointers or
    // padding.
    const auto put = [&out](const auto& value) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        out.insert(out.end(), bytes, bytes + sizeof value);
    };
    put(baseSize);
    put(kPadding);
    put(kOnEdge);
    put(kAtlasWidth);
    put(Font::kDistanceScale);
    for (char32_t cp : BakedCodepoints()) put(uint32_t(cp));
    return out;
}

// The map gives its glyphs in no fixed order; Take files them by code point again, so the order
// does not matter.
BakedAtlas Font::Impl::Baked() const {
    BakedAtlas out;
    out.size = atlasSize;
    out.pixels = atlas;
    for (const auto& [cp, g] : glyphs)
        out.glyphs.push_back({.codepoint = uint32_t(cp),
                              .advance = g.advance,
                              .offset = g.offset,
                              .extent = g.extent,
                              .uv0 = g.uv0,
                              .uv1 = g.uv1,
                              .visible = g.visible});
    return out;
}

// Replaces only what a bake produces. The scale and the vertical metrics are not in the baked data
// and come from the font file on each load.
void Font::Impl::Take(BakedAtlas baked) {
    atlasSize = baked.size;
    atlas = std::move(baked.pixels);
    glyphs.clear();
    for (const BakedGlyph& b : baked.glyphs)
        glyphs[char32_t(b.codepoint)] = {.advance = b.advance,
                                         .offset = b.offset,
                                         .extent = b.extent,
                                         .uv0 = b.uv0,
                                         .uv1 = b.uv1,
                                         .visible = b.visible};
}

// Collects the glyphs, renders their fields in parallel, then packs them on one thread. Needs info
// and scale to be set.
void Font::Impl::Bake() {
    struct Bitmap {
        char32_t cp;
        unsigned char* pixels;
        int w, h, xoff, yoff;
    };
    std::vector<Bitmap> bitmaps;
    for (char32_t cp : BakedCodepoints()) {
        // Index 0 is the font's missing-glyph shape. Leaving such characters out lets Find fall
        // back, but the space is kept regardless because text needs its advance.
        if (stbtt_FindGlyphIndex(&info, int(cp)) == 0 && cp != U' ') continue;
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, int(cp), &adv, &lsb);
        Glyph g;
        g.advance = float(adv) * scale;
        glyphs[cp] = g;
        bitmaps.push_back({cp, nullptr, 0, 0, 0, 0});
    }
    // The exact distance search is most of start-up's CPU time and each glyph stands alone:
    // spread the glyphs over the cores (interleaved, as sizes run in code point order).
    auto bakeEvery = [&](size_t first, size_t step) {
        // Each thread writes only its own elements, and the vector does not grow while they run,
        // so no lock is needed. With a step of 4, the thread starting at 1 takes glyphs 1, 5, 9
        // and so on.
        for (size_t i = first; i < bitmaps.size(); i += step) {
            Bitmap& b = bitmaps[i];
            b.pixels = stbtt_GetCodepointSDF(&info, scale, int(b.cp), kPadding, kOnEdge,
                                             Font::kDistanceScale, &b.w, &b.h, &b.xoff, &b.yoff);
        }
    };
    // Counts threads besides the calling one: 8 hardware threads give 4 - 1 = 3 helpers. An
    // unknown count is reported as 0 and gives none, so the caller bakes everything.
    const size_t helpers =
        std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, kMaxBakeThreads) - 1;
    std::vector<std::thread> threads;
    for (size_t t = 0; t < helpers; ++t) threads.emplace_back(bakeEvery, t + 1, helpers + 1);
    bakeEvery(0, helpers + 1);
    // The packing below reads the bitmap sizes, so the helpers must be done first.
    for (std::thread& t : threads) t.join();
    // Shelf packing in code point order: glyph heights at one size vary little.
    int x = 1, y = 1, shelf = 0;
    std::vector<glm::ivec2> places;
    for (const Bitmap& b : bitmaps) {
        // One empty pixel is kept between glyphs so that filtered sampling does not pick up a
        // neighbour. A glyph 40 wide at x 990 would need 1031 columns and starts a new shelf; if
        // the old shelf was 50 high, y moves on by 51.
        if (x + b.w + 1 > kAtlasWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        places.emplace_back(x, y);
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    // The height is the next power of two that holds the last shelf and its gap: y 300 with a
    // shelf of 60 needs 361 and gives 512.
    int height = 1;
    while (height < y + shelf + 1) height *= 2;
    atlasSize = {kAtlasWidth, height};
    atlas.assign(size_t(kAtlasWidth) * size_t(height), 0);
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        Glyph& g = glyphs[b.cp];
        // stb_truetype returns null for a glyph with no outline; its entry keeps just the advance
        // set earlier.
        if (b.pixels != nullptr) {
            for (int row = 0; row < b.h; ++row)
                std::copy_n(b.pixels + row * b.w, b.w,
                            atlas.begin() + (places[i].y + row) * kAtlasWidth + places[i].x);
            stbtt_FreeSDF(b.pixels, nullptr);
            g.visible = true;
            g.offset = {float(b.xoff), float(b.yoff)};
            g.extent = {float(b.w), float(b.h)};
            g.uv0 = glm::vec2(places[i]) / glm::vec2(atlasSize);
            g.uv1 = glm::vec2(places[i] + glm::ivec2(b.w, b.h)) / glm::vec2(atlasSize);
        }
    }
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here, where Impl is complete, as unique_ptr needs
// that to delete it. A moved-from Font has no Impl, so it may only be assigned to or destroyed.
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;
Font::~Font() = default;

Result<Font> Font::Load(const std::string& path, float basePixelSize,
                        const std::filesystem::path& cacheDir,
                        const std::filesystem::path& shippedDir) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return Fail("font " + path + ": cannot open the file");
    // The stream was opened at its end, so the position is the file size. A failed query gives -1,
    // which leaves the buffer empty and is refused below.
    const std::streamoff size = in.tellg();
    std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
    in.seekg(0);
    if (size < 0 || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return Fail("font " + path + ": cannot read the file");
    return FromMemory(std::move(bytes), basePixelSize, path, cacheDir, shippedDir);
}

Result<Font> Font::FromMemory(std::vector<uint8_t> ttf, float basePixelSize,
                              const std::string& name, const std::filesystem::path& cacheDir,
                              const std::filesystem::path& shippedDir) {
    if (basePixelSize < 4.0f || basePixelSize > 256.0f)
        return Fail("font " + name + ": base size must be 4..256 pixels");
    auto impl = std::make_unique<Impl>();
    // The bytes must reach their final owner before stbtt_InitFont, which keeps a pointer to them.
    impl->ttf = std::move(ttf);
    // stb_truetype trusts its input; reject what is plainly not a font before handing it over.
    const unsigned char* data = impl->ttf.data();
    if (impl->ttf.size() < 12 || stbtt_GetNumberOfFonts(data) < 1 ||
        stbtt_GetFontOffsetForIndex(data, 0) < 0 ||
        !stbtt_InitFont(&impl->info, data, stbtt_GetFontOffsetForIndex(data, 0)))
        return Fail("font " + name + ": not a TrueType font");
    impl->baseSize = basePixelSize;
    // Makes ascent minus descent equal the base size. With 1600 and -400 font units at 48 pixels,
    // the scale is 0.024, the ascent 38.4 and the descent -9.6.
    impl->scale = stbtt_ScaleForPixelHeight(&impl->info, basePixelSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
    impl->ascent = float(ascent) * impl->scale;
    impl->descent = float(descent) * impl->scale;
    impl->lineGap = float(gap) * impl->scale;
    const bool anyCache = !cacheDir.empty() || !shippedDir.empty();
    // The key covers the font bytes and the bake settings. Without a directory it stays 0 and is
    // not used, since the loop skips empty paths.
    const uint64_t key = anyCache ? GlyphCacheKey(impl->ttf, BakeSettings(basePixelSize)) : 0;
    bool cached = false;
    // The cache directory goes first and the first usable entry wins. An entry without '?' does
    // not count, so the search goes on and may end in a bake.
    for (const std::filesystem::path* dir : {&cacheDir, &shippedDir}) {
        if (cached || dir->empty()) continue;
        if (auto stored = ReadGlyphCache(*dir, key)) {
            impl->glyphs.clear();
            impl->Take(std::move(*stored));
            cached = impl->glyphs.contains(U'?');
        }
    }
    if (!cached) {
        // Drops glyphs left by a rejected cache entry, which Bake would otherwise mix with its
        // own.
        impl->glyphs.clear();
        impl->Bake();
        // Only the cache directory is written to. A failed write costs a new bake next time but
        // does not fail the load.
        if (!cacheDir.empty() && !WriteGlyphCache(cacheDir, key, impl->Baked()))
            LogOnce(LogLevel::Warn, "font: cannot store baked glyphs in " + cacheDir.string());
    }
    if (impl->glyphs.find(U'?') == impl->glyphs.end())
        return Fail("font " + name + ": has no glyph for '?'");
    return (Font(std::move(impl)));
}

const std::vector<uint8_t>& Font::AtlasPixels() const {
    return impl_->atlas;
}
glm::ivec2 Font::AtlasSize() const {
    return impl_->atlasSize;
}
void Font::ReleaseAtlasPixels() {
    // Swapping with an empty vector gives the memory back, which clear() would not. Atlas size and
    // texture coordinates remain, so layout still works, but AtlasPixels is empty from then on.
    std::vector<uint8_t>().swap(impl_->atlas);
}
float Font::BaseSize() const {
    return impl_->baseSize;
}

float Font::LineHeight(float size) const {
    // The descent is negative below the baseline, so subtracting it adds to the height.
    return (impl_->ascent - impl_->descent + impl_->lineGap) * size / impl_->baseSize;
}

namespace {

// U+20AC, for example, takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

struct LineRange {
    size_t begin, end;  // code point indices, end exclusive, trailing spaces excluded
    float width;
};

}  // namespace

// A malformed sequence yields one U+FFFD and skips a single byte, so decoding picks up again at
// the next character: E2 41 42 gives U+FFFD, 'A', 'B'.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        auto byte = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits tell how many bytes follow: 110 one, 1110 two, 11110 three. A
        // stray continuation byte matches none and gives -1.
        int extra = byte < 0x80         ? 0
                    : (byte >> 5) == 6  ? 1
                    : (byte >> 4) == 14 ? 2
                    : (byte >> 3) == 30 ? 3
                                        : -1;
        if (extra < 0 || i + size_t(extra) >= s.size()) {  // bad lead byte or cut short
            out += kReplacement;
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes.
        char32_t cp = extra == 0 ? byte : byte & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((next & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        // Four bytes can encode up to 0x1FFFFF, beyond the last Unicode code point.
        if (!ok || cp > 0x10FFFF) {
            out += kReplacement;
            ++i;
            continue;
        }
        out += cp;
        i += size_t(extra) + 1;
    }
    return out;
}

TextLayout Font::Layout(std::string_view utf8, const TextLayoutDesc& desc) const {
    const Impl& f = *impl_;
    const float k = desc.size / f.baseSize;
    std::u32string text = DecodeUtf8(utf8);
    auto advance = [&](size_t i) {
        return (f.Find(text[i]).advance + (i > 0 ? f.Kern(text[i - 1], text[i]) : 0.0f)) * k;
    };

    // Break into lines: explicit '\n', then greedy word wrap; a word wider than the limit is
    // split between characters so nothing runs past the box.
    std::vector<LineRange> lines;
    size_t start = 0;
    // The comparison includes the end, so empty text gives one empty line and a trailing '\n' adds
    // an empty last line.
    while (start <= text.size()) {
        size_t stop = text.find(U'\n', start);
        if (stop == std::u32string::npos) stop = text.size();
        size_t lineStart = start;
        float width = 0.0f, widthAtLastFit = 0.0f;
        size_t lastFitEnd = start, lineEnd = start;
        for (size_t i = start; i < stop; ++i) {
            float w = advance(i);
            bool space = text[i] == U' ';
            // May run twice for one character: first to move its word to a new line, then to split
            // that word if it is still too wide. With 10-pixel characters and a limit of 50, "ab
            // cdefghi" becomes "ab", "cdefg", "hi". The test on lineStart lets a character wider
            // than the limit have a line of its own instead of looping forever.
            while (desc.maxWidth > 0.0f && !space && width + w > desc.maxWidth && i > lineStart) {
                bool hasWordBreak = lastFitEnd > lineStart;
                size_t breakEnd = hasWordBreak ? lastFitEnd : i;
                lines.push_back({lineStart, breakEnd, hasWordBreak ? widthAtLastFit : width});
                size_t next = breakEnd;
                while (next < stop && text[next] == U' ') ++next;
                lineStart = next;
                width = 0.0f;
                // The characters between the break and i were already passed, so their width is
                // counted again for the new line.
                for (size_t j = next; j < i; ++j) width += advance(j);
                lastFitEnd = lineStart;
                widthAtLastFit = 0.0f;
            }
            // Only the first space of a run marks a break, so the stored width has no trailing
            // spaces in it.
            if (space && i > lineStart && text[i - 1] != U' ') {
                lastFitEnd = i;
                widthAtLastFit = width;
            }
            width += w;
            if (!space) lineEnd = i + 1;
        }
        // The running width includes spaces at the end of the line; they are taken off so that
        // centred and right-aligned text lines up by its visible end.
        float trimmed = width;
        for (size_t j = lineEnd; j < stop; ++j) trimmed -= advance(j);
        lines.push_back(
            {lineStart, std::max(lineStart, lineEnd), lineEnd > lineStart ? trimmed : 0.0f});
        start = stop + 1;
    }

    TextLayout out;
    const float lineHeight = LineHeight(desc.size) * desc.lineSpacing;
    for (const LineRange& l : lines) out.size.x = std::max(out.size.x, l.width);
    out.size.y = lineHeight * float(lines.size());
    // A box side of zero or less takes the text's own size, so lines then align against the widest
    // one.
    glm::vec2 box(desc.box.x > 0.0f ? desc.box.x : out.size.x,
                  desc.box.y > 0.0f ? desc.box.y : out.size.y);
    // Text of height 60 in a box of 100 starts at 20 when centred; text taller than its box gets a
    // negative top and sticks out equally on both sides.
    float top = desc.valign == TextVAlign::Top      ? 0.0f
                : desc.valign == TextVAlign::Middle ? (box.y - out.size.y) * 0.5f
                                                    : box.y - out.size.y;
    float blockLeft = box.x;
    for (size_t li = 0; li < lines.size(); ++li) {
        const LineRange& l = lines[li];
        TextLine line;
        line.width = l.width;
        line.x = desc.align == TextAlign::Left     ? 0.0f
                 : desc.align == TextAlign::Center ? (box.x - l.width) * 0.5f
                                                   : box.x - l.width;
        line.baseline = top + float(li) * lineHeight + f.ascent * k;
        // Ends up as the left edge of the leftmost line, which becomes the block's offset.
        blockLeft = std::min(blockLeft, line.x);
        float pen = line.x;
        for (size_t i = l.begin; i < l.end; ++i) {
            AppendUtf8(line.text, text[i]);
            if (i > l.begin) pen += f.Kern(text[i - 1], text[i]) * k;
            const Glyph& g = f.Find(text[i]);
            if (g.visible) {
                // The offset leads from the pen on the baseline to the bitmap's top-left corner,
                // padding included, so quads reach a little past the visible shape.
                glm::vec2 p0 = glm::vec2(pen, line.baseline) + g.offset * k;
                out.quads.push_back({p0, p0 + g.extent * k, g.uv0, g.uv1});
            }
            pen += g.advance * k;
        }
        out.lines.push_back(std::move(line));
    }
    out.offset = {lines.empty() ? 0.0f : blockLeft, top};
    return out;
}

glm::vec2 Font::Measure(std::string_view text, float size, float maxWidth) const {
    // Runs the full layout and discards the quads, so it costs as much as Layout. With no box
    // given, the result is the widest line by the total line height.
    return Layout(text, {.size = size, .maxWidth = maxWidth}).size;
}

}  // namespace hs
