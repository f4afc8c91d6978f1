// What a canvas tells the scene pass under it: dims folded into a tint, opaque parts that hide
// the scene, items nobody sees, and opaque boxes drawn as flat insides and blended rims.

#include <gtest/gtest.h>

#include "engine/render/canvas2d.h"

namespace hs {
namespace {

constexpr glm::vec2 kScreen{200.0f, 100.0f};

size_t Quads(const Canvas2D& c) {
    size_t n = 0;
    for (const CanvasBatch& b : c.Batches()) n += b.indexCount / 6;
    return n;
}

TEST(CanvasBackdrop, FullScreenDimBecomesTheSceneTint) {
    Canvas2D canvas;
    canvas.DrawRect({.rect = {10, 10, 20, 20}, .color = {1, 0, 0, 0.5f}});  // under the dim
    canvas.DrawRect({.rect = {0, 0, 200, 100}, .color = {0, 0, 0.5f, 0.4f}});
    canvas.DrawRect({.rect = {40, 10, 20, 20}, .color = {0, 1, 0, 1}});  // over it
    CanvasBackdrop b = canvas.TakeBackdrop(kScreen);
    // x -> x * 0.6 + (0, 0, 0.2)
    EXPECT_FLOAT_EQ(b.tint.w, 0.6f);
    EXPECT_FLOAT_EQ(b.tint.b, 0.2f);
    EXPECT_FLOAT_EQ(b.tint.r, 0.0f);
    ASSERT_TRUE(b.visible.has_value());  // the opaque green box hides what is under it
    EXPECT_EQ(*b.visible, (Rect2D{0, 0, 200, 100}));
    ASSERT_EQ(b.occluders.size(), 1u);
    EXPECT_EQ(b.occluders[0], (Rect2D{40.5f, 10.5f, 19, 19}));
    ASSERT_EQ(Quads(canvas), 2u);  // the dim is gone
    const auto& v = canvas.Vertices();
    EXPECT_FLOAT_EQ(v[0].color.r, 0.6f);  // tinted as the dim did
    EXPECT_FLOAT_EQ(v[0].color.b, 0.2f);
    EXPECT_FLOAT_EQ(v[0].color.a, 0.5f);
    EXPECT_FLOAT_EQ(v[8].color.g, 1.0f);  // drawn after the dim: untouched
    EXPECT_FLOAT_EQ(v[8].color.b, 0.0f);
    EXPECT_NEAR(canvas.Coverage(kScreen), 800.0f / 20000.0f, 1e-6f);

    // An image under a dim: colour * texture * k + m, the m in its added (outline) colour.
    Canvas2D image;
    image.DrawImage({.texture = TextureHandle{1}, .rect = {0, 0, 50, 50}, .color = {1, 1, 1, 1}});
    image.DrawRect({.rect = {0, 0, 200, 100}, .color = {0, 0, 0.5f, 0.4f}});
    EXPECT_FLOAT_EQ(image.TakeBackdrop(kScreen).tint.w, 0.6f);
    EXPECT_FLOAT_EQ(image.Vertices()[0].color.r, 0.6f);
    EXPECT_FLOAT_EQ(image.Vertices()[0].outline.r, 0.0f);
    EXPECT_FLOAT_EQ(image.Vertices()[0].outline.b, 0.2f);
}

TEST(CanvasBackdrop, TwoDimsComposeAndOnlyFullScreenFlatDimsFold) {
    Canvas2D two;
    two.DrawRect({.rect = {0, 0, 200, 100}, .color = {1, 1, 1, 0.5f}});
    two.DrawRect({.rect = {-5, -5, 210, 110}, .color = {0, 0, 0, 0.5f}});
    CanvasBackdrop b = two.TakeBackdrop(kScreen);
    EXPECT_FLOAT_EQ(b.tint.w, 0.25f);  // (x * 0.5 + 0.5) * 0.5
    EXPECT_FLOAT_EQ(b.tint.r, 0.25f);
    EXPECT_EQ(Quads(two), 0u);

    struct Case {
        const char* why;
        void (*draw)(Canvas2D&);
    };
    const Case kept[] = {
        {"rounded corners show",
         [](Canvas2D& c) {
             c.DrawRect({.rect = {0, 0, 200, 100}, .color = {0, 0, 0, 0.3f}, .radius = 20});
         }},
        {"leaves a border",
         [](Canvas2D& c) {
             c.DrawRect({.rect = {2, 0, 198, 100}, .color = {0, 0, 0, 0.3f}});
         }},
        {"partly filled",
         [](Canvas2D& c) {
             c.DrawRect({.rect = {0, 0, 200, 100},
                         .color = {0, 0, 0, 0.3f},
                         .fill = {.method = FillMethod::Horizontal, .amount = 0.5f}});
         }},
        {"outlined",
         [](Canvas2D& c) {
             c.DrawRect({.rect = {0, 0, 200, 100},
                         .color = {0, 0, 0, 0.3f},
                         .outlineColor = {1, 1, 1, 1},
                         .outlineWidth = 4});
         }},
        {"clipped",
         [](Canvas2D& c) {
             c.PushClip({0, 0, 100, 100});
             c.DrawRect({.rect = {0, 0, 200, 100}, .color = {0, 0, 0, 0.3f}});
             c.PopClip();
         }},
    };
    for (const Case& k : kept) {
        Canvas2D c;
        k.draw(c);
        size_t before = Quads(c);
        CanvasBackdrop d = c.TakeBackdrop(kScreen);
        EXPECT_FLOAT_EQ(d.tint.w, 1.0f) << k.why;
        EXPECT_EQ(Quads(c), before) << k.why;
    }
}

TEST(CanvasBackdrop, OpaqueCoverShowsTheSceneOnlyInItsHole) {
    Canvas2D canvas;
    canvas.DrawRect({.rect = {5, 5, 10, 10}, .color = {1, 0, 0, 1}});    // under the cover
    canvas.DrawRect({.rect = {95, 45, 10, 10}, .color = {1, 0, 0, 1}});  // seen through the hole
    canvas.BeginMask({.rect = {80, 30, 40, 40}, .radius = 20}, /*inverted=*/true);
    canvas.DrawRect({.rect = {-3000, -3000, 8000, 8000}, .color = {0.1f, 0.1f, 0.1f, 1}});
    canvas.EndMask();
    CanvasBackdrop b = canvas.TakeBackdrop(kScreen);
    ASSERT_TRUE(b.visible.has_value());
    EXPECT_EQ(*b.visible, (Rect2D{80, 30, 40, 40}));
    EXPECT_FALSE(b.HidesScene());
    for (const Rect2D& o : b.occluders) EXPECT_TRUE(o.Intersect(*b.visible) == o);
    // The red box under the cover is dropped, the one in the hole stays.
    const auto& v = canvas.Vertices();
    bool first = false, second = false;
    for (const CanvasBatch& batch : canvas.Batches())
        for (uint32_t i = batch.firstIndex; i < batch.firstIndex + batch.indexCount; i += 6) {
            first |= canvas.Indices()[i] / 4 == 0;
            second |= canvas.Indices()[i] / 4 == 1;
        }
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(v[0].color.r, 1.0f);

    // Shut: the hole has no size.
    Canvas2D shut;
    shut.BeginMask({.rect = {100, 50, 0, 0}}, true);
    shut.DrawRect({.rect = {-3000, -3000, 8000, 8000}, .color = {0.1f, 0.1f, 0.1f, 1}});
    shut.EndMask();
    EXPECT_TRUE(shut.TakeBackdrop(kScreen).HidesScene());

    // Open past the screen's corners: the cover and its mask are not drawn at all.
    Canvas2D open;
    open.DrawRect({.rect = {10, 10, 20, 20}, .color = {1, 0, 0, 1}});
    open.BeginMask({.rect = {-20, -70, 240, 240}, .radius = 120}, true);
    open.DrawRect({.rect = {-3000, -3000, 8000, 8000}, .color = {0.1f, 0.1f, 0.1f, 1}});
    open.EndMask();
    CanvasBackdrop ob = open.TakeBackdrop(kScreen);
    ASSERT_TRUE(ob.visible.has_value());  // the scene shows all over (under the red box too)
    EXPECT_EQ(*ob.visible, (Rect2D{0, 0, 200, 100}));
    EXPECT_EQ(Quads(open), 1u);  // the red box alone
    // Not quite past the corners: the cover stays.
    Canvas2D ajar;
    ajar.BeginMask({.rect = {-10, -60, 220, 220}, .radius = 110}, true);
    ajar.DrawRect({.rect = {-3000, -3000, 8000, 8000}, .color = {0.1f, 0.1f, 0.1f, 1}});
    ajar.EndMask();
    ajar.TakeBackdrop(kScreen);
    // The hole's ring: its left and right sides; its top and bottom and the cover's flat parts
    // are all off the screen.
    ASSERT_EQ(Quads(ajar), 2u);
    EXPECT_GT(ajar.Vertices()[ajar.Indices()[ajar.Batches().back().firstIndex]].extra.w, 0.0f);

    // A see-through cover hides nothing.
    Canvas2D faint;
    faint.DrawRect({.rect = {0, 0, 200, 100}, .color = {0, 0, 0, 0.99f}, .radius = 30});
    EXPECT_FALSE(faint.TakeBackdrop(kScreen).visible.has_value());
}

// What a hole's ring leaves out is cut out wherever the shader would: inside the rounded box by
// more than half its blur. A shape without such an inside, or too faint to cut, keeps its quad.
TEST(CanvasBackdrop, HoleRingLeavesOutOnlyWhatIsCutOut) {
    struct Case {
        glm::vec2 size;
        float radius, soft, alpha;
        bool ring;
    };
    const Case cases[] = {{{100, 100}, 50, 1, 1, true}, {{300, 80}, 40, 6, 1, true},
                          {{100, 100}, 0, 1, 1, true},  {{100, 100}, 50, 1, 0.4f, false},
                          {{6, 6}, 3, 4, 1, false},     {{4000, 3000}, 1500, 2, 1, true}};
    for (const Case& c : cases) {
        std::array<CanvasVertex, 4> quad;
        const glm::vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int k = 0; k < 4; ++k) {
            quad[size_t(k)].pos = glm::vec3(corners[k] * c.size, 0.0f);
            quad[size_t(k)].local = corners[k];
            quad[size_t(k)].shape = {float(CanvasKind::Shape), c.radius, c.size.x, c.size.y};
            quad[size_t(k)].extra = {0.0f, c.soft, 0.0f, c.alpha};
        }
        std::vector<Rect2D> ring = HoleRing(quad);
        float area = 0.0f;
        for (const Rect2D& r : ring) area += r.w * r.h;
        if (!c.ring) {
            ASSERT_EQ(ring.size(), 1u);
            EXPECT_EQ(ring[0], (Rect2D{0, 0, 1, 1}));
            continue;
        }
        ASSERT_EQ(ring.size(), 4u);
        // The pieces and the inside left out tile the quad; the inside is the square between
        // the top and bottom pieces.
        const Rect2D inside{ring[2].x + ring[2].w, ring[0].h, ring[3].x - ring[2].x - ring[2].w,
                            ring[1].y - ring[0].h};
        EXPECT_NEAR(area + inside.w * inside.h, 1.0f, 1e-5f);
        // Every point of the inside (its corners are the farthest out: the box is convex) is
        // past half the blur inside the shape.
        for (glm::vec2 p : {glm::vec2(inside.x, inside.y), glm::vec2(inside.x + inside.w, inside.y),
                            glm::vec2(inside.x, inside.y + inside.h),
                            glm::vec2(inside.x + inside.w, inside.y + inside.h)}) {
            glm::vec2 q = glm::abs((p - 0.5f) * c.size) - c.size * 0.5f + c.radius;
            float d =
                glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - c.radius;
            EXPECT_LT(d, -0.5f * c.soft) << c.size.x << " " << c.radius;
        }
    }
}

TEST(CanvasBackdrop, OpaquePanelHidesTheSceneUnderItsInside) {
    Canvas2D canvas;
    canvas.DrawRect({.rect = {0, 0, 200, 100}, .color = {0, 0, 0, 1}, .radius = 10});
    CanvasBackdrop b = canvas.TakeBackdrop(kScreen);
    // The corners and the anti-aliased rim still show the scene: it is drawn there only.
    ASSERT_TRUE(b.visible.has_value());
    EXPECT_EQ(*b.visible, (Rect2D{0, 0, 200, 100}));
    ASSERT_FALSE(b.occluders.empty());
    for (const Rect2D& o : b.occluders) {
        EXPECT_GE(o.x, 10.5f);
        EXPECT_LE(o.x + o.w, 189.5f);
    }
}

TEST(CanvasBackdrop, LargeOpaqueBoxIsFlatInsideWithBlendedRims) {
    Canvas2D canvas;
    canvas.DrawRect({.rect = {100, 100, 400, 300}, .color = {0.2f, 0.3f, 0.4f, 1}, .radius = 20});
    canvas.DrawRect({.rect = {0, 0, 100, 50}, .color = {1, 1, 1, 1}});  // small: one quad
    const auto& b = canvas.Batches();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_TRUE(b[0].flat);
    EXPECT_EQ(b[0].indexCount, 6u);
    EXPECT_FALSE(b[1].flat);
    EXPECT_EQ(b[1].indexCount, 6u * 5u);  // four rims and the small box
    // The inside starts past the radius and half the edge blur.
    const auto& v = canvas.Vertices();
    EXPECT_FLOAT_EQ(v[0].pos.x, 120.5f);
    EXPECT_FLOAT_EQ(v[2].pos.y, 379.5f);
    // Rims keep their place in the whole box, so the rounded corners come out the same.
    for (size_t q = 1; q <= 4; ++q)
        for (size_t k = 0; k < 4; ++k) {
            const CanvasVertex& e = v[q * 4 + k];
            EXPECT_NEAR(e.local.x, (e.pos.x - 100.0f) / 400.0f, 1e-5f);
            EXPECT_NEAR(e.local.y, (e.pos.y - 100.0f) / 300.0f, 1e-5f);
            EXPECT_FLOAT_EQ(e.shape.z, 400.0f);
            EXPECT_FLOAT_EQ(e.shape.y, 20.0f);
        }
    // The pieces cover the box once.
    EXPECT_NEAR(canvas.Coverage({1000, 1000}), (400.0f * 300.0f + 5000.0f) / 1e6f, 1e-4f);

    // Under an inverted mask the inside around the hole is flat and needs no stencil; the
    // part over the hole keeps the mask.
    Canvas2D wipe;
    wipe.BeginMask({.rect = {400, 200, 100, 100}, .radius = 50}, true);
    wipe.DrawRect({.rect = {-3000, -3000, 8000, 8000}, .color = {0, 0, 0, 1}});
    wipe.EndMask();
    // The cover draws the hole itself: the mask's quad in the cover's colour, cut out where
    // the stencil would have been written; so no stencil is written or tested. It draws the
    // ring around the shape's inside only, as pieces of the whole quad.
    size_t flat = 0, holes = 0;
    float holeArea = 0.0f;
    for (const CanvasBatch& batch : wipe.Batches()) {
        EXPECT_FALSE(batch.clearMaskAfter);
        if (batch.mask == CanvasMask::Write) {
            EXPECT_EQ(batch.indexCount, 0u);
        } else {
            EXPECT_EQ(batch.mask, CanvasMask::None);
        }
        if (batch.flat) flat += batch.indexCount / 6;
        for (uint32_t i = batch.firstIndex; i < batch.firstIndex + batch.indexCount; i += 6) {
            const CanvasVertex* h = &wipe.Vertices()[wipe.Indices()[i]];
            if (h->extra.w <= 0.0f) continue;
            ++holes;
            holeArea += (h[2].pos.x - h[0].pos.x) * (h[2].pos.y - h[0].pos.y);
            for (int k = 0; k < 4; ++k) {
                EXPECT_GE(h[k].pos.x, 400.0f);
                EXPECT_LE(h[k].pos.x, 500.0f);
                EXPECT_GE(h[k].pos.y, 200.0f);
                EXPECT_LE(h[k].pos.y, 300.0f);
                EXPECT_NEAR(h[k].local.x, (h[k].pos.x - 400.0f) / 100.0f, 1e-5f);
                EXPECT_NEAR(h[k].local.y, (h[k].pos.y - 200.0f) / 100.0f, 1e-5f);
                EXPECT_FLOAT_EQ(h[k].shape.z, 100.0f);
            }
            EXPECT_FLOAT_EQ(h[0].shape.y, 50.0f);
            EXPECT_EQ(h[0].color, glm::vec4(0, 0, 0, 1));
        }
    }
    EXPECT_EQ(flat, 4u);
    EXPECT_EQ(holes, 4u);
    EXPECT_GT(holeArea, 0.0f);
    EXPECT_LT(holeArea, 0.8f * 100.0f * 100.0f);  // the inside, about a third, is left out

    // Anything else under the mask still needs the stencil.
    Canvas2D shared;
    shared.BeginMask({.rect = {400, 200, 100, 100}, .radius = 50}, true);
    shared.DrawRect({.rect = {-3000, -3000, 8000, 8000}, .color = {0, 0, 0, 1}});
    shared.DrawRect({.rect = {420, 220, 10, 10}, .color = {1, 1, 1, 0.5f}});
    shared.EndMask();
    EXPECT_EQ(shared.Batches()[0].mask, CanvasMask::Write);
    EXPECT_EQ(shared.Batches()[0].indexCount, 6u);
    EXPECT_EQ(shared.Batches().back().mask, CanvasMask::TestOutside);
    EXPECT_TRUE(shared.Batches().back().clearMaskAfter);
}

}  // namespace
}  // namespace hs
