// Canvas scaling, rectangle layout, hit-testing at several window sizes, painting, content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/content/assets.h"
#include "engine/content/component_registry.h"
#include "engine/content/content_setup.h"
#include "engine/content/template.h"
#include "engine/core/log.h"
#include "engine/ui/stack_layout.h"
#include "engine/ui/ui_setup.h"
#include "support/ui_fixture.h"

namespace hs {
namespace {

using test::RectDesc;
using test::UiFixture;

// Builds small UI trees on the fixture's canvas and checks where they land, what they paint and
// which object a point hits, against hand-worked numbers or a freshly built twin. The canvas turns
// its units into screen pixels by one scale factor, and an element is placed from its parent's
// rectangle through anchors, pivot, position and size delta. Canvas y runs upwards while screen y
// runs down, so a negative position means a larger y on screen. Painting is checked through a
// recorded list of draw operations, and the last test builds its tree from a JSON template.
constexpr float kEps = 0.01f;

// Non-fatal checks, so one wrong rectangle reports all of its wrong sides at once. The name in
// what is needed because many calls sit inside loops over window sizes.
void ExpectRect(const UiRect& got, const UiRect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kEps) << what;
    EXPECT_NEAR(got.y, want.y, kEps) << what;
    EXPECT_NEAR(got.width, want.width, kEps) << what;
    EXPECT_NEAR(got.height, want.height, kEps) << what;
}

struct Screen {
    const char* name;
    glm::vec2 size;
};
// With width and height matched equally against 1920x1080, these give scales of 1, 2/3 and, for
// both phone shapes, about 1.104. The first two keep the reference shape; the phones change it,
// which is what tells anchoring to an edge from anchoring to the centre.
const Screen kScreens[] = {{"1920x1080", {1920, 1080}},
                           {"1280x720", {1280, 720}},
                           {"phone portrait", {1080, 2340}},
                           {"phone landscape", {2340, 1080}}};

TEST_F(UiFixture, CanvasScaleBlendsWidthAndHeightRatios) {
    struct Case {
        glm::vec2 screen;
        float match, scale;
    };
    // Portrait 1080x2340 against 1920x1080: width ratio 0.5625, height ratio 2.1667.
    const Case cases[] = {{{1920, 1080}, 0.5f, 1.0f},      {{1280, 720}, 0.5f, 2.0f / 3.0f},
                          {{1080, 2340}, 0.0f, 0.5625f},   {{1080, 2340}, 1.0f, 2340.0f / 1080.0f},
                          {{1080, 2340}, 0.5f, 1.103970f}, {{2340, 1080}, 0.5f, 1.103970f},
                          {{2340, 1080}, 1.0f, 1.0f},      {{0, 0}, 0.5f, 1.0f}};
    for (const Case& c : cases) {
        canvas->matchWidthOrHeight = c.match;
        ui.SetScreenSize(c.screen);
        // The factor is read after both the match and the screen size have changed, with no frame
        // run in between, so it has to be up to date when asked for.
        EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
        // A zero screen is left out here, because with the fallback scale of 1 the canvas size
        // need not multiply back to the screen size.
        if (c.screen.x > 0) {
            // Canvas size times scale must give the screen back. The tolerance is wider than for
            // the factor because rounding in the factor is multiplied by sizes of up to a few
            // thousand units.
            EXPECT_NEAR(canvas->Size().x * c.scale, c.screen.x, 0.05f);
            EXPECT_NEAR(canvas->Size().y * c.scale, c.screen.y, 0.05f);
        }
    }
    // The factor is kept with what it came from: a new reference size counts at once.
    ui.SetScreenSize({1920, 1080});
    // Both ratios are now 2, so the result is 2 whatever match value the last case left behind.
    canvas->referenceResolution = {960, 540};
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2.0f);
}

TEST_F(UiFixture, AFrameDeepBelowTheCanvasAddsEveryParentsPlace) {
    // Deeper than the path ComputeFrame keeps on the stack.
    Object* parent = nullptr;
    // Each level hangs under the one before, and parent ends up as the deepest. With centre
    // anchors the offsets simply add: 20 * 10 = 200 to the right and 20 * 5 = 100 down the screen.
    for (int depth = 0; depth < 20; ++depth)
        parent = Rect("Level" + std::to_string(depth), {.position = {10, -5}, .size = {100, 100}},
                      parent);
    UiRect r = parent->GetComponent<RectTransform>()->ScreenRect();
    ExpectRect(r, {910 + 200, 490 + 100, 100, 100}, "twenty steps of (10, -5)");
}

TEST_F(UiFixture, AnchorsAndPivotPlaceRectanglesAtEveryWindowSize) {
    // Anchors left out mean the parent's centre, so this one stays in the middle of the window.
    // Its expected left edge is half the window minus half of 200 scaled units.
    Object* centred = Rect("Centred", {.size = {200, 100}});
    // The pivot is the element's own top-right corner, placed 10 units in from the parent's. With
    // the default size of 100 its left edge is 110 units from the right side of the window.
    Object* corner =
        Rect("TopRight",
             {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .position = {-10, -10}});
    // With the anchors spread over the whole parent, size is added to the parent's size. Minus 40
    // about a centred pivot leaves a margin of 20 on every side.
    Object* stretch =
        Rect("Stretch", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {-40, -40}});
    // Stretched along x only: width 0 means the parent's width, while the height stays 80 units.
    // The pivot at the bottom keeps the bar standing on the lower edge.
    Object* bar =
        Rect("BottomBar",
             {.anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0.5f, 0}, .size = {0, 80}});
    // Measured from the lower left corner of the stretched parent, which is itself 20 units in.
    // Left is 20 + 10 = 30, bottom is 20 + 20 = 40, and the top is therefore 90 units above the
    // window's lower edge.
    Object* inner = Rect("Inner",
                         {.anchorMin = {0, 0},
                          .anchorMax = {0, 0},
                          .pivot = {0, 0},
                          .position = {10, 20},
                          .size = {100, 50}},
                         stretch);
    // The same five objects are kept for all sizes, so this also checks that a changed window
    // reaches elements that have been asked for their rectangle before.
    for (const Screen& s : kScreens) {
        ui.SetScreenSize(s.size);
        // The scale must be read after SetScreenSize, as the expected pixels below are all
        // multiples of it.
        float k = canvas->ScaleFactor();
        glm::vec2 w = s.size;
        auto rect = [](Object* o) { return o->GetComponent<RectTransform>()->ScreenRect(); };
        std::string at = s.name;
        ExpectRect(rect(centred), {w.x / 2 - 100 * k, w.y / 2 - 50 * k, 200 * k, 100 * k},
                   at + " centred");
        ExpectRect(rect(corner), {w.x - 110 * k, 10 * k, 100 * k, 100 * k},
                   at + " glued to the top-right corner");
        ExpectRect(rect(stretch), {20 * k, 20 * k, w.x - 40 * k, w.y - 40 * k},
                   at + " stretched with margins");
        ExpectRect(rect(bar), {0, w.y - 80 * k, w.x, 80 * k}, at + " full-width bottom bar");
        ExpectRect(rect(inner), {30 * k, w.y - 90 * k, 100 * k, 50 * k},
                   at + " inside the stretched parent");
    }
}

TEST_F(UiFixture, AStackClosesTheGapOfAHiddenChild) {
    // Buttons of 100 and 50 units with 20 between; the middle one is hidden at first.
    Object* stack = Rect("Stack", {.size = {600, 600}});
    auto* layout = stack->AddComponent<StackLayout>();
    layout->spacing = 20;
    Object* a = Rect("A", {.size = {300, 100}}, stack);
    Object* b = Rect("B", {.size = {300, 100}}, stack);
    // C's pivot is its top edge, unlike A and B, so the expected y of C is where its top lies. A
    // layout that placed centres regardless of pivot would be 25 units off here.
    Object* c = Rect("C", {.pivot = {0.5f, 1}, .size = {300, 50}}, stack);
    b->SetActive(false);
    auto y = [](Object* o) { return o->GetComponent<RectTransform>()->anchoredPosition.y; };
    // Hiding B changes nothing in A or C themselves; the arrangement is read only after a frame
    // has run.
    engine.Frame(1 / 60.f);
    // Centred: 170 units tall, so A's middle is 35 above the stack's, C's top 35 below.
    EXPECT_FLOAT_EQ(y(a), 35);
    EXPECT_FLOAT_EQ(y(c), -35);
    b->SetActive(true);
    engine.Frame(1 / 60.f);
    // The total is 100 + 20 + 100 + 20 + 50 = 290, so the stack's contents start 145 above the
    // centre. A's middle is at 145 - 50, B's at 145 - 120 - 50, and C's top at 145 - 240.
    EXPECT_FLOAT_EQ(y(a), 95);  // 290 tall now
    EXPECT_FLOAT_EQ(y(b), -25);
    EXPECT_FLOAT_EQ(y(c), -95);
    layout->centred = false;
    // Arranging directly applies the changed setting without a frame. The stack is 600 high, so
    // its top is at 300 and A's middle at 300 - 50 = 250.
    layout->Arrange();
    EXPECT_FLOAT_EQ(y(a), 250);  // from the stack's top edge
}

TEST_F(UiFixture, ObjectScaleAndRotationApplyAboutThePivotAndReachChildren) {
    Object* panel = Rect("Panel", {.size = {200, 100}});
    Object* child = Rect("Fill", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}}, panel);
    panel->SetLocalScale({2, 2, 1});
    // The child fills the 200 by 100 panel and has no scale of its own. The doubled size of 400 by
    // 200 comes from the parent, spread evenly about the centre at (960, 540).
    ExpectRect(child->GetComponent<RectTransform>()->ScreenRect(), {760, 440, 400, 200},
               "scaled about the centre");

    panel->SetLocalScale({1, 1, 1});
    panel->SetLocalEulerAngles({0, 0, 90});
    auto* rt = child->GetComponent<RectTransform>();
    // ScreenRect gives upright bounds, so after a quarter turn width and height swap to 100 by
    // 200.
    ExpectRect(rt->ScreenRect(), {910, 440, 100, 200}, "bounds of the turned rectangle");
    // The two points are both 90 pixels from the centre. Upwards the turned shape reaches 100
    // pixels, sideways only 50, so hit-testing must follow the rotation.
    EXPECT_TRUE(rt->ContainsScreenPoint({960, 540 - 90})) << "inside once turned upright";
    EXPECT_FALSE(rt->ContainsScreenPoint({960 + 90, 540})) << "outside once turned";

    RecordingPainter painter;
    ui.Paint(painter, 1920, 1080);
    // Elements without a graphic draw nothing. This also guards the index used below, since the
    // painter is not cleared between the two paints.
    ASSERT_TRUE(painter.Ops().empty()) << "no images yet";
    child->AddComponent<Image>();
    ui.Paint(painter, 1920, 1080);
    ASSERT_EQ(painter.Ops().size(), 1u);
    EXPECT_NEAR(painter.Ops()[0].rect.rotation, 90.0f, 1e-3f) << "counter-clockwise on screen";
    // The painter gets the rectangle before rotation, 200 by 100, with the angle given separately.
    // Passing the turned bounds as well as the angle would apply the turn twice.
    ExpectRect(painter.Ops()[0].rect.rect, {860, 490, 200, 100},
               "unrotated rectangle about the centre");
}

TEST_F(UiFixture, AKeptFrameFollowsEveryChangeOfWhatPlacesIt) {
    // Frames are kept with what they were worked out from. After each change, an element asked
    // before it must sit exactly where a twin built afresh with the same settings sits.
    Object* parent = Rect("Parent", {.position = {-40, 30}, .size = {500, 400}});
    // The item sits under the parent so that the list of changes can reach it from three sides:
    // its own fields, its parent's, and the canvas with its screen and insets.
    Object* item = Rect("Item", {.position = {30, -20}, .size = {100, 50}}, parent);
    auto* safe = parent->AddComponent<SafeArea>();
    safe->reserveBand = false;
    // Copies what decides the placement from one object to another. A new setting that affects
    // placement has to be added here too, or the twin will differ for a reason that has nothing to
    // do with kept frames.
    auto copy = [](const Object& from, Object& to) {
        const auto* a = from.GetComponent<RectTransform>();
        auto* b = to.GetComponent<RectTransform>();
        b->anchorMin = a->anchorMin, b->anchorMax = a->anchorMax, b->pivot = a->pivot;
        b->anchoredPosition = a->anchoredPosition, b->sizeDelta = a->sizeDelta;
        to.SetLocalScale(from.LocalScale());
        to.SetNormalizedLocalRotation(from.LocalRotation());  // the same bits
        if (const auto* s = from.GetComponent<SafeArea>()) {
            auto* t = to.AddComponent<SafeArea>();
            t->reserveBand = s->reserveBand, t->placeSelf = s->placeSelf, t->minSize = s->minSize;
            // The enabled state must be copied as well, since the last change switches the safe
            // area off and leaves the component in place.
            t->SetEnabled(s->Enabled());
        }
    };
    auto* rt = item->GetComponent<RectTransform>();
    auto* prt = parent->GetComponent<RectTransform>();
    const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1));
    // The changes pile up: each one starts from the state the earlier ones left, so the later
    // entries run with a turned, scaled item under a turned parent.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"as built", [] {}},
        {"moved", [&] { rt->anchoredPosition += glm::vec2(15, 5); }},
        {"resized",
         [&] {
             rt->sizeDelta = {80, 120};
         }},
        {"anchored to a corner",
         [&] {
             rt->anchorMin = rt->anchorMax = {1, 0};
         }},
        {"another pivot",
         [&] {
             rt->pivot = {0, 1};
         }},
        {"scaled",
         [&] {
             item->SetLocalScale({1.5f, 0.5f, 1});
         }},
        {"turned", [&] { item->SetLocalRotation(turn); }},
        {"the parent stretched",
         [&] {
             prt->sizeDelta = {700, 200};
         }},
        {"the parent moved",
         [&] {
             prt->anchoredPosition = {60, -10};
         }},
        {"the parent turned", [&] { parent->SetLocalRotation(turn); }},
        {"a phone in portrait",
         [&] {
             ui.SetScreenSize({1080, 2340});
         }},
        {"a notch", [&] { ui.SetSafeInsets({.left = 90, .top = 40}); }},
        {"a minimum size",
         [&] {
             safe->minSize = {1200, 0};
         }},
        {"the safe area off", [&] { safe->SetEnabled(false); }},
    };
    for (const auto& [what, change] : changes) {
        (void)rt->ScreenRect();
        change();
        // The twin is made after the change, so nothing about it can have been kept from earlier.
        Object* twinParent = Rect("TwinParent");
        Object* twin = Rect("Twin", {}, twinParent);
        copy(*parent, *twinParent);
        copy(*item, *twin);
        UiRect got = rt->ScreenRect(), want = twin->GetComponent<RectTransform>()->ScreenRect();
        // Exact equality is meant. Both rectangles come from the same inputs through the same
        // arithmetic, so even a difference in the last bit points to a frame worked out from
        // something else.
        EXPECT_EQ(got.x, want.x) << what;
        EXPECT_EQ(got.y, want.y) << what;
        EXPECT_EQ(got.width, want.width) << what;
        EXPECT_EQ(got.height, want.height) << what;
        engine.Destroy(twinParent);
    }
}

TEST_F(UiFixture, CanvasPositionMovesAnElementOntoAnotherThroughScaledParents) {
    ui.SetScreenSize({1080, 2340});
    Object* counter =
        Rect("Counter",
             {.anchorMin = {0, 1}, .anchorMax = {0, 1}, .position = {120, -80}, .size = {60, 60}});
    Object* burst =
        Rect("Burst", {.anchorMin = {1, 0}, .anchorMax = {1, 0}, .position = {-300, 200}});
    burst->SetLocalScale({0.5f, 0.5f, 1});
    Object* coin = Rect("Coin", {.position = {40, -30}, .size = {30, 30}}, burst);
    auto* coinRect = coin->GetComponent<RectTransform>();
    auto* target = counter->GetComponent<RectTransform>();
    // The coin's parent is scaled by half and anchored to the opposite corner, so the coin's own
    // anchored position has to be solved back through the parent. Copying the counter's anchored
    // position would miss.
    coinRect->SetCanvasPosition(target->CanvasPosition());
    EXPECT_NEAR(glm::distance(coinRect->ScreenCenter(), target->ScreenCenter()), 0.0f, 0.01f);
    EXPECT_NEAR(glm::distance(coinRect->CanvasPosition(), target->CanvasPosition()), 0.0f, 0.01f);

    glm::vec2 p{123.5f, 2000.25f};
    // A point taken to canvas units and back must return to itself at a scale that is not 1, here
    // about 1.104.
    EXPECT_NEAR(glm::distance(canvas->CanvasToScreen(canvas->ScreenToCanvas(p)), p), 0.0f, 0.01f);
    EXPECT_GT(canvas->ScreenToCanvasDelta({0, -10}).y, 0.0f)
        << "an upward movement is up in canvas units";
}

TEST_F(UiFixture, HitTestingFindsEachButtonAtEveryWindowSize) {
    Button* corner = MakeButton(
        "Corner",
        {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .position = {-10, -10}});
    Button* bottom = MakeButton(
        "Bottom",
        {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .position = {20, 20}});
    Button* centre = MakeButton("Centre", {.size = {300, 120}});
    for (const Screen& s : kScreens) {
        ui.SetScreenSize(s.size);
        for (Button* b : {corner, bottom, centre}) {
            Object* o = &b->GetObject();
            UiRect r = o->GetComponent<RectTransform>()->ScreenRect();
            // The middle must hit, a point 1 pixel inside the upper left corner must hit, and one
            // 2 pixels outside must not. This ties hit-testing to ScreenRect at every size in the
            // table.
            EXPECT_EQ(ui.TestPoint(At(o)).pressTarget, o) << s.name << " " << o->name;
            EXPECT_EQ(ui.TestPoint({r.x + 1, r.y + 1}).pressTarget, o)
                << s.name << " inner corner of " << o->name;
            EXPECT_NE(ui.TestPoint({r.x - 2, r.y - 2}).pressTarget, o)
                << s.name << " outside " << o->name;
        }
    }
    // The loop ended on the landscape phone, so the size is set again before the tap. Press and
    // release at the same point must log the handler exactly once.
    ui.SetScreenSize({1080, 2340});
    Step(At(&corner->GetObject()), true);
    Step(At(&corner->GetObject()), false);
    EXPECT_EQ(counter->log, std::vector<std::string>{"Hit"})
        << "a tap on a phone in portrait clicks";
}

TEST_F(UiFixture, PaintWalksTreeOrderWithMasksAndFillParameters) {
    Object* panel = Picture("Panel", {.size = {800, 600}}, nullptr, "panel");
    panel->GetComponent<Image>()->cornerRadius = 30;
    Object* title = Rect("Title", {.size = {400, 80}}, panel);
    auto* text = title->AddComponent<Text>();
    text->text = "Hello", text->fontSize = 36, text->outlineWidth = 3;
    auto* bar = Picture("Bar", {}, panel, "rounded")->GetComponent<Image>();
    bar->imageType = Image::Type::Filled, bar->fillMethod = UiFillMethod::Radial360;
    bar->fillOrigin = Image::Origin::Top, bar->fillClockwise = false, bar->fillAmount = 0.25f;
    Object* list = Picture("List", {.position = {0, -400}, .size = {600, 100}});
    list->AddComponent<RectMask>();
    Picture("Item", {}, list, "star");
    Picture("Hidden", {}, list, "lock")->SetActive(false);
    Object* wipe = Picture("Wipe", {.size = {300, 300}}, nullptr, "circle");
    wipe->AddComponent<CutoutMask>();
    // Anchored to fill the 300 unit wipe with 4000 added, the cover is 4300 units wide. It reaches
    // far past the window, so everything outside the hole is covered.
    Picture("Cover", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {4000, 4000}}, wipe);
    // Two settings are deliberately out of range: an origin that the fill direction does not have,
    // and an amount above 1. The painter should receive usable values for both.
    auto* wrongFill = Picture("Top", {}, nullptr, "check")->GetComponent<Image>();
    wrongFill->imageType = Image::Type::Filled, wrongFill->fillAmount = 1.5f,
    wrongFill->fillOrigin = Image::Origin::Top;

    RecordingPainter painter;
    ui.Paint(painter, 1280, 720);
    // Parents come before children and siblings in order of creation. List draws its own image
    // before its clip opens, the inactive child is missing, and Wipe appears as a mask shape
    // instead of a rectangle.
    std::vector<std::string> expected = {
        "rect:panel", "text:Hello",  "rect:rounded", "rect:", "clip",      "rect:star",
        "/clip",      "mask:circle", "rect:",        "/mask", "rect:check"};
    EXPECT_EQ(painter.Summary(), expected);

    const auto& ops = painter.Ops();
    // 1280x720 against 1920x1080 gives 2/3, so corner radius 30 arrives as 20 and outline 3 as 2.
    float k = 2.0f / 3.0f;
    EXPECT_NEAR(ops[0].rect.cornerRadius, 30 * k, kEps);
    EXPECT_EQ(ops[0].rect.fillMethod, UiFillMethod::None) << "a simple image has no fill";
    EXPECT_NEAR(ops[1].text.fontSize, 24.0f, kEps) << "36 canvas units at 2/3 scale";
    EXPECT_NEAR(ops[1].text.outlineWidth, 2.0f, kEps);
    EXPECT_EQ(ops[2].rect.fillMethod, UiFillMethod::Radial360);
    EXPECT_EQ(ops[2].rect.fillOrigin, UiFillOrigin::Top);
    EXPECT_FALSE(ops[2].rect.fillClockwise);
    EXPECT_FLOAT_EQ(ops[2].rect.fillAmount, 0.25f);
    ExpectRect(ops[4].clip, list->GetComponent<RectTransform>()->ScreenRect(),
               "clip is the mask's rectangle");
    ExpectRect(ops[7].rect.rect, wipe->GetComponent<RectTransform>()->ScreenRect(),
               "mask shape is the hole");
    EXPECT_EQ(ops[10].rect.fillMethod, UiFillMethod::Horizontal);
    EXPECT_EQ(ops[10].rect.fillOrigin, UiFillOrigin::Left) << "top does not suit a horizontal fill";
    EXPECT_FLOAT_EQ(ops[10].rect.fillAmount, 1.0f) << "clamped";

    // The hole lets the pointer through; the cover around it blocks.
    EXPECT_EQ(ui.TestPoint({640 + 60, 360}).hit, panel)
        << "inside the hole: what lies under the wipe";
    EXPECT_EQ(ui.TestPoint({20, 20}).hit, wipe->Child(0)) << "the cover outside the hole";
}

TEST_F(UiFixture, HigherCanvasesDrawLaterAndTakeThePointerFirst) {
    Object* topObject = engine.CreateObject("Overlay");
    auto* top = topObject->AddComponent<Canvas>();
    top->sortOrder = 5;
    Picture("Back", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}}, nullptr, "back");
    auto* front = Picture("Front", {.size = {200, 200}}, topObject, "front");
    RecordingPainter painter;
    ui.Paint(painter, 1920, 1080);
    // The higher sort order paints last and, below, is hit first, so what the user sees on top is
    // also what takes the pointer.
    EXPECT_EQ(painter.Summary(), (std::vector<std::string>{"rect:back", "rect:front"}));
    EXPECT_EQ(ui.TestPoint({960, 540}).hit, front);

    // The new order counts for the very next hit test, with no frame in between.
    top->sortOrder = -1;
    EXPECT_EQ(ui.TestPoint({960, 540}).hit, canvasObject->Child(0)) << "now under the main canvas";
    topObject->SetActive(false);
    // The recorder adds to what it holds, so the earlier paint has to be dropped before the
    // summary is compared.
    painter.Clear();
    ui.Paint(painter, 1920, 1080);
    EXPECT_EQ(painter.Summary(), std::vector<std::string>{"rect:back"})
        << "inactive canvas draws nothing";
}

// --- content --------------------------------------------------------------------------------

constexpr const char* kHomeTemplate = R"(// Home screen: a panel, a title and a play button.
{
  "name": "HomeCanvas",
  "components": [ { "type": "Canvas", "sortOrder": 1 }, { "type": "UiCounter" } ],
  "children": [
    { "name": "Panel",
      "components": [
        { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
        { "type": "Image", "sprite": "panel", "color": "#20304080", "cornerRadius": 24 } ],
      "children": [
        { "name": "Title",
          "components": [
            { "type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
              "anchoredPosition": [0, -40], "sizeDelta": [800, 120] },
            { "type": "Text", "text": "Hopscape", "fontSize": 72, "alignment": "upperCenter", "bold": true } ] },
        { "name": "Play",
          "components": [
            { "type": "RectTransform", "anchoredPosition": [0, -200], "sizeDelta": [360, 140] },
            { "type": "Image", "sprite": "rounded", "cornerRadius": 30, "color": "#3cb371" },
            { "type": "Button", "onClick": [ { "target": "@", "method": "UiCounter.Say", "argument": "play" } ] } ] },
        { "name": "Broken",
          "components": [
            { "type": "RectTransform" },
            { "type": "Image", "imageType": "filled", "fillMethod": "diagonal" },
            { "type": "Button", "onClick": [ { "target": "@", "method": "UiCounter.Missing" } ] } ] }
      ] } ] })";

TEST_F(UiFixture, ContentBuildsACanvasWhoseButtonCallsItsHandler) {
    namespace fs = std::filesystem;
    fs::path root = fs::path(::testing::TempDir()) / "ui_content_test";
    fs::create_directories(root / "templates" / "ui");
    // The path below templates, without its extension, is the name the template is looked up by:
    // ui/home.
    std::ofstream(root / "templates" / "ui" / "home.json") << kHomeTemplate;
    ComponentRegistry& registry = InstallContent(engine, root);
    RegisterUiComponents(registry);
    // The template names UiCounter both as a component and in its button bindings, so the type has
    // to be registered before the template is instantiated.
    registry.Register<test::UiCounter>();

    std::vector<std::string> warnings;
    // The sink ignores the level and keeps every line, so the count of two checked below also
    // shows that nothing else was logged while loading and building.
    LogSink previous =
        SetLogSink([&](LogLevel, std::string_view line) { warnings.emplace_back(line); });
    auto tmpl = engine.GetService<Assets>()->Find<Template>("ui/home");
    ASSERT_TRUE(tmpl) << tmpl.error();
    Object* home = Instantiate(engine, *tmpl.value());
    SetLogSink(previous);

    ASSERT_NE(home, nullptr);
    auto* panelImage = home->Find("Panel")->GetComponent<Image>();
    // The fourth byte of the colour is alpha: hexadecimal 80 is 128, or about 0.502.
    EXPECT_NEAR(panelImage->color.a, 128.0f / 255.0f, 1e-4f);
    EXPECT_EQ(home->Find("Panel/Title")->GetComponent<Text>()->alignment, UiTextAlign::UpperCenter);
    ASSERT_EQ(warnings.size(), 2u) << "the unknown fill method and the missing handler";
    EXPECT_NE(warnings[0].find("HomeCanvas/Panel/Broken"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("diagonal"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("Missing"), std::string::npos) << warnings[1];

    // Play sits 200 units below the centre of a panel that fills the screen, so its middle is at
    // 540 + 200 = 740. The tap then has to travel through the binding to the counter on the root
    // object.
    glm::vec2 play = home->Find("Panel/Play")->GetComponent<RectTransform>()->ScreenCenter();
    EXPECT_NEAR(play.x, 960, kEps);
    EXPECT_NEAR(play.y, 740, kEps);
    Step(play, true);
    Step(play, false);
    EXPECT_EQ(home->GetComponent<test::UiCounter>()->log, std::vector<std::string>{"Say:play"});
}

}  // namespace
}  // namespace hs
