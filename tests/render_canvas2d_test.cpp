/*
 * Drives Canvas2D through its draw calls, then reads back the batches and vertices it recorded
 * instead of comparing rendered pixels. Clips, masks and textures decide where a batch ends, so
 * the batch and index counts show which calls were merged, skipped or ignored. The fixture shares
 * one font across its suite and gives each test a fresh canvas. The last two tests need no canvas:
 * they check the outline threshold and sample an icon distance atlas built in memory.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/render/canvas2d.h"

namespace hs {
namespace {

using Source = CanvasTexture::Source;

class Canvas2DTest : public ::testing::Test {
protected:
    // Runs once for the suite. A failed load returns from here before the assignment, so font_
    // stays null and the later delete does nothing.
    static void SetUpTestSuite() {
        auto f = Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 32.0f);
        ASSERT_TRUE(f) << f.error();
        font_ = new Font(std::move(f.value()));
    }
    static void TearDownTestSuite() { delete font_; }
    static Font* font_;
    // Rebuilt for each test, so no batch, clip or mask carries over. The font has to outlive it,
    // which holds because the suite teardown runs after the last test.
    Canvas2D canvas_{FontSet{font_, nullptr}};
};
Font* Canvas2DTest::font_ = nullptr;

TEST_F(Canvas2DTest, BatchesSplitOnlyOnTextureClipAndMask) {
    canvas_.DrawRect({.rect = {0, 0, 100, 50}});
    canvas_.DrawIcon({.icon = Icon::Star, .rect = {0, 0, 32, 32}});
    canvas_.DrawText({.text = "Hi", .rect = {0, 0, 200, 40}});  // bold falls back to regular
    canvas_.DrawRect({.rect = {0, 60, 100, 50}});               // solid shapes join any batch
    // The first rect needs no texture, so the icon joins it: 2 quads, 12 indices. The text needs
    // another texture and opens a second batch, which the last rect joins.
    ASSERT_EQ(canvas_.Batches().size(), 2u);
    EXPECT_EQ(canvas_.Batches()[0].distance.source, Source::Icons);
    EXPECT_EQ(canvas_.Batches()[1].distance.source, Source::FontRegular);
    EXPECT_EQ(canvas_.Batches()[0].indexCount, 12u);
    EXPECT_EQ(canvas_.Batches()[1].indexCount, 18u);  // two glyphs and the rect
    EXPECT_EQ(canvas_.Vertices().size(), 4u * 5u);
    // Batches are consecutive ranges of one index list, so the second starts where the first's 12
    // indices end.
    EXPECT_EQ(canvas_.Batches()[1].firstIndex, 12u);

    canvas_.Clear();
    EXPECT_TRUE(canvas_.Batches().empty());
    EXPECT_TRUE(canvas_.Vertices().empty());
}

TEST_F(Canvas2DTest, ClipsIntersectCullAndRestore) {
    canvas_.PushClip({0, 0, 100, 100});
    canvas_.PushClip({50, 50, 100, 100});
    canvas_.DrawRect({.rect = {60, 60, 10, 10}});
    canvas_.DrawRect({.rect = {0, 0, 20, 20}});  // outside the inner clip: skipped
    canvas_.PopClip();
    canvas_.DrawRect({.rect = {0, 0, 20, 20}});
    canvas_.PopClip();
    canvas_.PopClip();  // unmatched: ignored
    canvas_.DrawRect({.rect = {500, 500, 20, 20}});
    const auto& b = canvas_.Batches();
    ASSERT_EQ(b.size(), 3u);
    ASSERT_TRUE(b[0].clip.has_value());
    // The inner clip spans 50 to 150 on both axes and the outer one stops at 100, leaving 50 to
    // 100.
    EXPECT_EQ(*b[0].clip, (Rect2D{50, 50, 50, 50}));
    // One quad only: a skipped rect adds no indices.
    EXPECT_EQ(b[0].indexCount, 6u);
    EXPECT_EQ(*b[1].clip, (Rect2D{0, 0, 100, 100}));
    // This rect lies outside both earlier clips, so its batch exists only because the pops removed
    // them.
    EXPECT_FALSE(b[2].clip.has_value());
}

TEST_F(Canvas2DTest, MaskWritesThenTestsThenClears) {
    canvas_.DrawRect({.rect = {0, 0, 10, 10}});
    canvas_.BeginMask({.rect = {0, 0, 100, 100}, .radius = 50});
    canvas_.BeginMask({.rect = {0, 0, 5, 5}});  // nesting is refused
    canvas_.DrawIcon({.icon = Icon::Coin, .rect = {10, 10, 50, 50}});
    canvas_.DrawRect({.rect = {10, 10, 50, 50}});
    canvas_.EndMask();
    canvas_.EndMask();  // unmatched: ignored
    canvas_.DrawRect({.rect = {0, 0, 10, 10}});
    const auto& b = canvas_.Batches();
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].mask, CanvasMask::None);
    EXPECT_EQ(b[1].mask, CanvasMask::Write);
    // The mask shape itself is one quad. A nested mask that was accepted would add another.
    EXPECT_EQ(b[1].indexCount, 6u);
    EXPECT_EQ(b[2].mask, CanvasMask::Test);
    // The icon and the rect share one masked batch, 2 quads.
    EXPECT_EQ(b[2].indexCount, 12u);
    EXPECT_TRUE(b[2].clearMaskAfter);
    EXPECT_EQ(b[3].mask, CanvasMask::None);
}

TEST_F(Canvas2DTest, ShapeAndFillReachTheVertices) {
    canvas_.DrawRect(
        {.rect = {10, 20, 100, 40},
         .radius = 999,
         .fill = {
             .method = FillMethod::Radial360, .amount = 1.5f, .origin = 2, .clockwise = false}});
    const CanvasVertex& v = canvas_.Vertices()[0];
    EXPECT_EQ(v.pos, glm::vec3(10, 20, 0));
    EXPECT_EQ(canvas_.Vertices()[2].pos, glm::vec3(110, 60, 0));
    // The cap is half the shorter side: min(100, 40) / 2 = 20.
    EXPECT_EQ(v.shape, glm::vec4(float(CanvasKind::Shape), 20, 100, 40));  // radius capped: a pill
    EXPECT_EQ(v.fill, glm::vec4(float(FillMethod::Radial360), 1.0f, 2, 0));  // amount clamped
    EXPECT_EQ(canvas_.Vertices()[2].local, glm::vec2(1, 1));
}

TEST_F(Canvas2DTest, TextLandsInsideItsBoxAndNeedsFonts) {
    Rect2D box{100, 100, 300, 80};
    glm::vec2 size = canvas_.DrawText({.text = "Coins 120",
                                       .rect = box,
                                       .size = 32,
                                       .align = TextAlign::Center,
                                       .valign = TextVAlign::Middle});
    EXPECT_GT(size.x, 50.0f);
    // The string has nine characters, but the space produces no quad.
    ASSERT_EQ(canvas_.Vertices().size(), 8u * 4u);  // eight visible glyphs
    for (const CanvasVertex& v : canvas_.Vertices()) {
        EXPECT_GE(v.pos.x, box.x);
        EXPECT_LE(v.pos.x, box.x + box.w);
        EXPECT_GE(v.pos.y, box.y);
        EXPECT_LE(v.pos.y, box.y + box.h);
        EXPECT_EQ(v.shape.x, float(CanvasKind::Distance));
    }
    // A default canvas has no font, so drawing text returns a zero size and records nothing.
    Canvas2D bare;
    EXPECT_EQ(bare.DrawText({.text = "x", .rect = box}), glm::vec2(0.0f));
    EXPECT_TRUE(bare.Vertices().empty());
}

TEST(CanvasOutline, ThresholdWidensWithOutlineAndShrinksWithScale) {
    // With no outline the edge sits at the middle of the distance field; a lower threshold moves
    // it outwards.
    EXPECT_EQ(OutlineThreshold(0.0f, 1.0f), 0.5f);
    EXPECT_LT(OutlineThreshold(2.0f, 1.0f), OutlineThreshold(1.0f, 1.0f));
    EXPECT_GT(OutlineThreshold(2.0f, 2.0f),
              OutlineThreshold(2.0f, 1.0f));           // bigger text: thinner in atlas units
    EXPECT_GE(OutlineThreshold(100.0f, 1.0f), 0.02f);  // never eats the whole field
}

TEST(Icons, EveryIconIsADistinctShapeInsideItsCell) {
    IconAtlas atlas = BuildIconAtlas(64);
    // A 4 x 4 grid holds only 16 icons, hence five columns of 64.
    ASSERT_EQ(atlas.size, 64 * 5);  // 17 icons in a 5 x 5 grid
    std::set<std::vector<uint8_t>> shapes;
    for (int i = 0; i < int(Icon::Count); ++i) {
        Icon icon = Icon(i);
        EXPECT_EQ(IconFromName(IconName(icon)), icon);
        // Cell corners are outside every shape, so neighbours never bleed into each other.
        EXPECT_LT(atlas.Sample(icon, {0.99f, 0.99f}), 128) << IconName(icon);
        EXPECT_LT(atlas.Sample(icon, {-0.99f, -0.99f}), 128) << IconName(icon);
        std::vector<uint8_t> coverage;
        int inside = 0;
        for (float y = -0.9f; y <= 0.9f; y += 0.1f)
            for (float x = -0.9f; x <= 0.9f; x += 0.1f) {
                bool in = atlas.Sample(icon, {x, y}) > 128;
                inside += in;
                coverage.push_back(in);
            }
        EXPECT_GT(inside, 10) << IconName(icon);
        // The set merges equal patterns, so its final size matches the icon count only if no two
        // icons look alike on this grid.
        shapes.insert(coverage);
    }
    EXPECT_EQ(shapes.size(), size_t(Icon::Count));
    EXPECT_FALSE(IconFromName("unicorn").has_value());
    // Holes where the shapes have them.
    EXPECT_GT(atlas.Sample(Icon::Circle, {0, 0}), 128);
    EXPECT_LT(atlas.Sample(Icon::Ring, {0, 0}), 128);
    EXPECT_LT(atlas.Sample(Icon::Gear, {0, 0}), 128);
    EXPECT_LT(atlas.Sample(Icon::Lock, {0, -0.22f}), 128);
    EXPECT_GT(atlas.Sample(Icon::Triangle, {0, 0.6f}), 128);
    EXPECT_LT(atlas.Sample(Icon::Triangle, {-0.8f, 0.6f}), 128);
}

}  // namespace
}  // namespace hs
