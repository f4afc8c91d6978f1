/*
 * Exercises the on-disk store of baked glyph atlases through Font::Load, using a scratch folder
 * for each test. Two techniques recur: comparing a loaded font with a reference bake, and changing
 * the last byte of a stored file, which is the atlas's last texel, to tell a read from a new bake.
 * The tests cover reuse, damaged files, separate sizes, a read-only shipped folder and a folder
 * that can't be created.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/font.h"
#include "engine/render/glyph_cache.h"

namespace hs {
namespace {

namespace fs = std::filesystem;
constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kSize = 14.0f;  // small: a bake takes a few milliseconds

class GlyphCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run in parallel out of each other's folders.
        dir_ = fs::temp_directory_path() /
               ("hs_glyphs_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left. The folder is not created here, so storing the
        // first bake has to create it.
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Font Load(float size = kSize) {
        auto font = Font::Load(kRegular, size, dir_);
        EXPECT_TRUE(font) << font.error();
        return std::move(font.value());
    }
    std::vector<fs::path> Files() const {
        std::vector<fs::path> out;
        // Iterating a folder that doesn't exist throws, so a missing one counts as holding no
        // files. The order of the entries is unspecified.
        if (fs::exists(dir_))
            for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path());
        return out;
    }
    fs::path dir_;
};

// Compares two fonts by their atlas and by a layout that uses the glyph metrics, so wrongly
// restored metrics show even when the pixels match. A fatal failure here leaves only this helper;
// the calling test goes on.
void ExpectSameFace(const Font& a, const Font& b) {
    EXPECT_EQ(a.AtlasSize(), b.AtlasSize());
    EXPECT_TRUE(a.AtlasPixels() == b.AtlasPixels());
    const TextLayoutDesc desc{.size = 40.0f, .maxWidth = 300.0f};
    // Mixes ASCII, an em dash, an accented letter and a character beyond the atlas, so the
    // replacement glyph is compared too.
    const std::string text = "Stage 12 \xE2\x80\x94 coins: 1,250 \xC3\xA9? \xE4\xB8\xAD";
    const TextLayout la = a.Layout(text, desc), lb = b.Layout(text, desc);
    ASSERT_EQ(la.quads.size(), lb.quads.size());
    for (size_t i = 0; i < la.quads.size(); ++i) {
        EXPECT_EQ(la.quads[i].p0, lb.quads[i].p0) << i;
        EXPECT_EQ(la.quads[i].p1, lb.quads[i].p1) << i;
        EXPECT_EQ(la.quads[i].uv0, lb.quads[i].uv0) << i;
        EXPECT_EQ(la.quads[i].uv1, lb.quads[i].uv1) << i;
    }
    EXPECT_EQ(la.size, lb.size);
}

TEST_F(GlyphCacheTest, SecondLoadReadsWhatTheFirstBaked) {
    // Loaded without a cache folder, as a reference the store can't have influenced.
    auto plain = Font::Load(kRegular, kSize);
    ASSERT_TRUE(plain);
    const Font baked = Load();
    ExpectSameFace(plain.value(), baked);
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);  // no stray temporary file either

    // Mark one texel in the stored atlas: a load that shows the mark read the file.
    const size_t texel = fs::file_size(files[0]) - 1;
    {
        // Opening for both reading and writing keeps the contents; an output stream alone would
        // truncate the file.
        std::fstream f(files[0], std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(texel));
        f.put(char(0x5A));
    }
    const Font cached = Load();
    EXPECT_EQ(cached.AtlasPixels().back(), 0x5A);
    EXPECT_EQ(cached.AtlasSize(), baked.AtlasSize());
}

TEST_F(GlyphCacheTest, DamagedOrForeignFilesAreBakedAgain) {
    // Stays in memory as the reference while its file is damaged again and again.
    const Font baked = Load();
    const fs::path file = Files().at(0);
    const auto whole = fs::file_size(file);
    // Each entry harms the file in place and relies on the round before having restored it, so the
    // order of the entries doesn't matter.
    const std::vector<std::pair<const char*, std::function<void()>>> damage = {
        {"truncated", [&] { fs::resize_file(file, whole / 2); }},
        {"empty", [&] { fs::resize_file(file, 0); }},
        {"trailing bytes", [&] { std::ofstream(file, std::ios::app | std::ios::binary) << "xyz"; }},
        {"garbage",
         [&] {
             std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(4096, '\x7f');
         }},
        {"huge size field",
         [&] {
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(20);  // the header's width
             // About 1.07 billion, while the file keeps its proper length. A check of the length
             // alone would miss it, and trusting the field would mean a huge atlas.
             const int32_t side = 1 << 30;
             f.write(reinterpret_cast<const char*>(&side), sizeof side);
         }},
    };
    for (const auto& [what, harm] : damage) {
        SCOPED_TRACE(what);
        harm();
        const Font again = Load();
        ExpectSameFace(baked, again);
        // Also makes the next round start from a sound file.
        EXPECT_EQ(fs::file_size(file), whole);  // stored whole again
    }
}

TEST_F(GlyphCacheTest, AnotherSizeIsAnotherEntry) {
    const Font small = Load(kSize);
    const Font large = Load(kSize + 4.0f);
    EXPECT_EQ(Files().size(), 2u);
    EXPECT_NE(small.AtlasSize(), large.AtlasSize());
    // Loading 18 px again with both entries present must give the large face, not the 14 px one.
    ExpectSameFace(large, Load(kSize + 4.0f));
}

TEST_F(GlyphCacheTest, ShippedBakeIsReadWhenTheCacheHasNone) {
    // The build's bake, marked so that a load which shows the mark read it.
    const fs::path shipped = dir_ / "shipped", cache = dir_ / "cache";
    // The folder is passed as the cache here, which is how it gets its file; later loads pass it
    // as the shipped folder.
    auto built = Font::Load(kRegular, kSize, shipped);
    ASSERT_TRUE(built) << built.error();
    // Takes the first entry, which is enough because a single load stores a single file.
    fs::path file = fs::directory_iterator(shipped)->path();
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(fs::file_size(file) - 1));
        f.put(char(0x5A));
    }
    auto first = Font::Load(kRegular, kSize, cache, shipped);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first.value().AtlasPixels().back(), 0x5A);
    EXPECT_FALSE(fs::exists(cache));  // nothing baked, so nothing stored

    // A damaged shipped file is baked at run time and the bake kept in the cache.
    fs::resize_file(file, 10);
    auto again = Font::Load(kRegular, kSize, cache, shipped);
    ASSERT_TRUE(again) << again.error();
    ExpectSameFace(built.value(), again.value());
    EXPECT_EQ(fs::file_size(file), 10u);  // the shipped folder is never written
    // The stored bake has the same file name in both folders.
    EXPECT_TRUE(fs::exists(cache / file.filename()));
}

TEST_F(GlyphCacheTest, UnwritableFolderStillGivesTheFont) {
    // A file where the folder should be: nothing can be stored, the bake is used as it is.
    std::ofstream(dir_) << "not a folder";
    // A path below a regular file can't be created as a folder.
    auto font = Font::Load(kRegular, kSize, dir_ / "sub");
    ASSERT_TRUE(font) << font.error();
    EXPECT_GT(font.value().AtlasSize().x, 0);
    fs::remove(dir_);
}

}  // namespace
}  // namespace hs
