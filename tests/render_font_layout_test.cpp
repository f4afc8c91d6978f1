/*
 * Checks text layout against a real TrueType face rather than a mock. One font is baked at 32 px
 * for the whole fixture and shared by reference, while the test that gives its atlas pixels back
 * loads a font of its own. Expected widths and heights are mostly measured with the same font, so
 * the checks state relations between results instead of the face's own metrics.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/render/font.h"

namespace hs {
namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontLayoutTest : public ::testing::Test {
protected:
    // The bake is done once per suite, since every fixture test can read the same font.
    static void SetUpTestSuite() {
        auto loaded = Font::Load(kRegular, 32.0f);
        ASSERT_TRUE(loaded) << loaded.error();
        font_ = new Font(std::move(loaded.value()));
    }
    static void TearDownTestSuite() {
        delete font_;
        // A repeated run calls the set-up again, so no dangling pointer may stay behind in
        // between.
        font_ = nullptr;
    }
    // Dereferences font_, so it may be called only between suite set-up and tear-down. The const
    // reference keeps a test from moving out of the shared font.
    static const Font& F() { return *font_; }
    static Font* font_;
};
Font* FontLayoutTest::font_ = nullptr;

std::vector<std::string> LineTexts(const TextLayout& l) {
    std::vector<std::string> out;
    for (const TextLine& line : l.lines) out.push_back(line.text);
    return out;
}

TEST_F(FontLayoutTest, AtlasHoldsDistanceValues) {
    glm::ivec2 size = F().AtlasSize();
    ASSERT_GT(size.x * size.y, 0);
    int inside = 0;
    for (uint8_t v : F().AtlasPixels()) inside += v > 128;
    EXPECT_GT(inside, 1000);  // glyph interiors are baked
}

TEST_F(FontLayoutTest, LayoutIsTheSameOnceTheAtlasPixelsAreGivenBack) {
    // A private font, because releasing the shared one's pixels would make
    // AtlasHoldsDistanceValues depend on the order of the tests.
    auto loaded = Font::Load(kRegular, 32.0f);
    ASSERT_TRUE(loaded) << loaded.error();
    Font font = std::move(loaded.value());
    const TextLayout before = font.Layout("STAGE 12\nWin!", {.size = 40, .maxWidth = 90});
    const glm::ivec2 size = font.AtlasSize();
    font.ReleaseAtlasPixels();
    // Capacity is checked, not size: a vector that was merely cleared has size 0 but still holds
    // its memory.
    EXPECT_EQ(font.AtlasPixels().capacity(), 0u);
    EXPECT_EQ(font.AtlasSize(), size);
    const TextLayout after = font.Layout("STAGE 12\nWin!", {.size = 40, .maxWidth = 90});
    // Fatal, because the loop below indexes both lists by the count of one.
    ASSERT_EQ(after.quads.size(), before.quads.size());
    for (size_t i = 0; i < after.quads.size(); ++i) {
        EXPECT_EQ(after.quads[i].p0, before.quads[i].p0);
        EXPECT_EQ(after.quads[i].uv1, before.quads[i].uv1);
    }
    EXPECT_EQ(after.size, before.size);
}

TEST_F(FontLayoutTest, LineBreaksOnNewlines) {
    TextLayout l = F().Layout("STAGE\n12", {.size = 32});
    EXPECT_EQ(LineTexts(l), (std::vector<std::string>{"STAGE", "12"}));
    EXPECT_NEAR(l.lines[1].baseline - l.lines[0].baseline, F().LineHeight(32), 1e-3f);
    EXPECT_NEAR(l.size.y, 2 * F().LineHeight(32), 1e-3f);
    // Five letters and two digits make 7 quads; the newline adds none.
    EXPECT_EQ(l.quads.size(), 7u);
    // A trailing break makes an empty last line, and an empty text still has one line.
    EXPECT_EQ(F().Layout("a\n", {}).lines.size(), 2u);
    EXPECT_EQ(F().Layout("", {}).lines.size(), 1u);
    EXPECT_EQ(F().Layout("", {}).size.x, 0.0f);
}

TEST_F(FontLayoutTest, SizeScalesLinearly) {
    glm::vec2 small = F().Measure("Hopscape", 16);
    glm::vec2 big = F().Measure("Hopscape", 64);
    // From 16 to 64 is a factor of 4; the tolerance is 1 % of the larger result.
    EXPECT_NEAR(big.x, small.x * 4, 0.01f * big.x);
    EXPECT_NEAR(big.y, small.y * 4, 0.01f * big.y);
}

TEST_F(FontLayoutTest, WordWrapBreaksAtSpacesWithinTheWidth) {
    // Two words and their space fit with one pixel to spare, so a third word must wrap.
    float limit = F().Measure("aaa aaa", 32).x + 1.0f;
    // The first break falls on a single space and the second on a double one, so both kinds must
    // vanish from the line texts.
    TextLayout l = F().Layout("aaa aaa aaa aaa  aaa", {.size = 32, .maxWidth = limit});
    EXPECT_EQ(LineTexts(l), (std::vector<std::string>{"aaa aaa", "aaa aaa", "aaa"}));
    for (const TextLine& line : l.lines) EXPECT_LE(line.width, limit);
    // The spaces at a break are dropped, not carried to the next line's start.
    EXPECT_NEAR(l.lines[1].x, 0.0f, 1e-4f);
}

TEST_F(FontLayoutTest, WordLongerThanTheWidthIsSplitBetweenCharacters) {
    float limit = F().Measure("abcd", 32).x + 0.5f;
    TextLayout l = F().Layout("abcdefghijklmnop xy", {.size = 32, .maxWidth = limit});
    std::string joined;
    for (const TextLine& line : l.lines) {
        EXPECT_LE(line.width, limit + 1e-3f) << line.text;
        // An empty line would pass the width check while showing a split that placed no character.
        EXPECT_FALSE(line.text.empty());
        joined += line.text;
    }
    // The long word has 16 letters of differing widths, so only a lower bound on the lines is
    // fixed, not where each split falls.
    EXPECT_GE(l.lines.size(), 4u);
    // Nothing may be lost or doubled at a split; only the space before "xy" is gone, dropped at a
    // break.
    EXPECT_EQ(joined, "abcdefghijklmnopxy");
}

TEST_F(FontLayoutTest, AlignmentPlacesLinesInTheBox) {
    const glm::vec2 box(400, 200);
    struct Case {
        TextAlign align;
        TextVAlign valign;
        float expectX;
        float expectTop;
    };
    // The expected positions follow from these two: a 30 px wide text centred in the 400 px box
    // would start at (400 - 30) / 2 = 185.
    float w = F().Measure("Hi", 32).x, h = F().LineHeight(32);
    const Case cases[] = {
        {TextAlign::Left, TextVAlign::Top, 0.0f, 0.0f},
        {TextAlign::Center, TextVAlign::Middle, (box.x - w) / 2, (box.y - h) / 2},
        {TextAlign::Right, TextVAlign::Bottom, box.x - w, box.y - h},
    };
    for (const Case& c : cases) {
        TextLayout l =
            F().Layout("Hi", {.size = 32, .box = box, .align = c.align, .valign = c.valign});
        // Horizontal placement is read from each line, vertical placement from the offset of the
        // whole layout.
        EXPECT_NEAR(l.lines[0].x, c.expectX, 1e-3f);
        EXPECT_NEAR(l.offset.y, c.expectTop, 1e-3f);
        // Glyphs follow their line: the first quad starts near the line's left edge.
        EXPECT_NEAR(l.quads[0].p0.x, c.expectX, 8.0f);
        EXPECT_GT(l.quads[0].p0.y, c.expectTop - 8.0f);  // quads carry the distance padding
        EXPECT_LT(l.quads[0].p1.y, c.expectTop + h + 8.0f);
    }
    // Centred lines of different widths are centred one by one.
    TextLayout two = F().Layout("W\nWWW", {.size = 32, .box = box, .align = TextAlign::Center});
    EXPECT_NEAR(two.lines[0].x + two.lines[0].width / 2, box.x / 2, 1e-3f);
    EXPECT_NEAR(two.lines[1].x + two.lines[1].width / 2, box.x / 2, 1e-3f);
}

TEST_F(FontLayoutTest, Utf8DecodingAndUnknownCharacters) {
    // C3 A9 carries the bits 3 * 64 + 41 = 233, which is U+00E9.
    EXPECT_EQ(DecodeUtf8("\xC3\xA9t\xC3\xA9"), U"\u00E9t\u00E9");
    // The literal is split because a hex escape takes every hex digit after it, so "\xFFb" would
    // swallow the b. The bad byte costs one replacement character and the b survives.
    EXPECT_EQ(DecodeUtf8("a\xFF"
                         "b"),
              U"a\uFFFD"
              "b");
    EXPECT_EQ(DecodeUtf8("\xE2\x82"), U"\uFFFD\uFFFD");  // cut short at the end
    // A character outside the atlas is drawn as the replacement glyph, never dropped silently.
    TextLayout l = F().Layout("\xE4\xB8\xAD", {});
    // One quad shows that the three bytes were decoded as a single character, not as three bad
    // ones.
    EXPECT_EQ(l.quads.size(), 1u);
    EXPECT_GT(l.size.x, 0.0f);
}

TEST(FontLoad, BadFilesGiveMessagesNamingThem) {
    auto missing = Font::Load("/nonexistent/face.ttf");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("/nonexistent/face.ttf"), std::string::npos);
    // The last argument serves as the name in the error, as there is no path to report.
    auto garbage = Font::FromMemory(std::vector<uint8_t>(64, 0x41), 32, "junk.ttf");
    ASSERT_FALSE(garbage);
    EXPECT_NE(garbage.error().find("junk.ttf"), std::string::npos);
    EXPECT_FALSE(Font::FromMemory({}, 32, "empty.ttf"));
}

}  // namespace
}  // namespace hs
