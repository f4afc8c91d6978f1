// The layout checker on small scenes: each fault it names, and the cases that must stay quiet.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "engine/ui/layout_check.h"
#include "support/text_measure.h"
#include "support/ui_fixture.h"

namespace hs {
namespace {

using Kind = LayoutProblem::Kind;
using test::RectDesc;
using test::UiScene;

// Adds the Text to a new rect and hands it back, so a case can change it further, as the
// transparent one does with its colour. The wrap flag comes last, so turning it off means passing
// the parent too, even when that is nullptr.
Text* AddText(UiScene& s, const char* name, RectDesc d, const char* words, float size,
              Object* parent = nullptr, bool wrap = true) {
    Text* t = s.Rect(name, d, parent)->AddComponent<Text>();
    t->text = words, t->fontSize = size, t->wrap = wrap;
    return t;
}

// Keeps the kinds in the order the checker reports them, repeats included, so an expected list
// fixes both count and order.
std::vector<Kind> Kinds(UiScene& s) {
    // The engine runs one frame between building the scene and checking it, so the check works on
    // a scene that has been through an update.
    s.engine.Frame(1.0f / 60.0f);
    std::vector<Kind> out;
    for (const LayoutProblem& p : CheckLayout(s.ui, {.measure = test::FontMeasure()})) {
        out.push_back(p.kind);
        // The returned kinds carry no element names; this printed line is what tells a failing
        // case's reader which elements were at fault.
        std::cout << "  " << Describe(p) << "\n";
    }
    return out;
}

// A scene builder and the exact faults it must give; an empty list means the checker has to stay
// quiet.
struct Case {
    const char* name;
    std::function<void(UiScene&)> build;
    std::vector<Kind> expected;
};

const RectDesc kTopLeft{.anchorMin = {0, 1}, .anchorMax = {0, 1}, .pivot = {0, 1}};

TEST(LayoutCheck, FindsEachFaultAndOnlyThose) {
    // Unless a case sets anchors or a pivot, a position is the offset of the element's centre from
    // the middle of its parent, with y growing upward.
    const Case cases[] = {
        {"buttons apart",
         [](UiScene& s) {
             s.MakeButton("A", {.position = {-200, 0}});
             s.MakeButton("B", {.position = {200, 0}});
         },
         {}},
        {"buttons overlapping",
         [](UiScene& s) {
             s.MakeButton("A", {.position = {-40, 0}});
             s.MakeButton("B", {.position = {40, 0}});
         },
         {Kind::Overlap}},
        {"touching edges are not an overlap",
         [](UiScene& s) {
             // Centres 100 apart put the shared edge at x = 0, so this case depends on a default
             // button being 100 units wide.
             s.MakeButton("A", {.position = {-50, 0}});
             s.MakeButton("B", {.position = {50, 0}});
         },
         {}},
        {"a text on its own button",
         [](UiScene& s) {
             Button* b = s.MakeButton("A", {.size = {300, 100}});
             AddText(s, "Label", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}}, "Play",
                     40, &b->GetObject());
         },
         {}},
        {"a text over a neighbour's button",
         [](UiScene& s) {
             s.MakeButton("A", {.size = {300, 100}});
             // The caption spans y 0 to 60 and the button -50 to 50, so they share 50 units.
             // Unlike the label in the previous case, it is not a child of the button.
             AddText(s, "Caption", {.position = {0, 30}, .size = {400, 60}}, "Caption", 40);
         },
         {Kind::Overlap}},
        {"a wide box with short words covers only its letters",
         [](UiScene& s) {
             s.MakeButton("A", {.position = {-500, 0}});
             // The box runs from x -600 to 600 and so contains the whole button around -500, but
             // the two letters do not reach it. Checking boxes instead of measured words would
             // report an overlap here.
             AddText(s, "Caption", {.size = {1200, 60}}, "Hi", 40);
         },
         {}},
        {"a counter's pill over a list card",
         [](UiScene& s) {
             Object* card = s.Picture("Card", {.size = {300, 400}});
             s.Picture("Picture", {.size = {200, 200}}, card);
             // The pill is centred on the card's top right corner and covers its last 130 by 40
             // units. The inner picture ends at y 100, below the pill's lower edge at 160, so
             // neither of the two faults involves it.
             Object* pill = s.Picture("Counter", {.position = {150, 200}, .size = {260, 80}});
             AddText(s, "Coins", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}}, "0",
                     40, pill);
         },
         {Kind::Overlap, Kind::Overlap}},
        {"a see-through frame or a bare picture is no card",
         [](UiScene& s) {
             Object* frame = s.Picture("Frame", {.size = {300, 400}});
             frame->GetComponent<Image>()->color.a = 0.3f;
             s.Picture("Inside", {.size = {100, 100}}, frame);
             // Same place and size as the pill in the counter case, but with no text on it and
             // over a frame of alpha 0.3.
             s.Picture("Bare", {.position = {150, 200}, .size = {260, 80}});
         },
         {}},
        {"text too big for its box",
         [](UiScene& s) {
             AddText(s, "T", {.size = {400, 30}}, "Hello", 60);
         },
         {Kind::TextClipped}},
        {"one-line text that must not wrap runs out of its box",
         [](UiScene& s) {
             AddText(s, "T", {.size = {200, 80}}, "A rather long label", 40, nullptr, false);
         },
         {Kind::TextClipped}},
        {"a label that wraps inside a pill",
         [](UiScene& s) {
             // The box is tall enough for the second line, so the fault is the wrapping itself and
             // not clipping.
             AddText(s, "T", {.size = {260, 110}}, "Skip (no reward)", 40);
         },
         {Kind::TextWrapped}},
        {"a paragraph may wrap in a tall box",
         [](UiScene& s) {
             // Also wraps, but in a box 300 tall instead of 110, which is what makes it a
             // paragraph and not a label.
             AddText(s, "T", {.size = {400, 300}}, "Watch to the end to earn your reward.", 40);
         },
         {}},
        {"text running off the screen",
         [](UiScene& s) {
             // Centred on the right edge of a 1920 wide screen, the box spans x 1770 to 2070.
             AddText(s, "T", {.anchorMin = {1, 0.5f}, .anchorMax = {1, 0.5f}, .size = {300, 60}},
                     "Edge", 40);
         },
         {Kind::TextClipped}},
        {"a popup's sheet hides what lies beneath",
         [](UiScene& s) {
             s.MakeButton("Under", {.size = {300, 100}});
             Object* sheet =
                 s.Picture("Sheet", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
             // Has the same rect as Under, so the pair would be reported if the sheet between them
             // did not hide the lower one.
             s.MakeButton("Ok", {.size = {300, 100}}, sheet);
         },
         {}},
        {"an image without pointer blocking hides nothing",
         [](UiScene& s) {
             s.MakeButton("Under", {.size = {300, 100}});
             Object* sheet =
                 s.Picture("Sheet", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
             // The only difference from the previous case: with this off, the sheet no longer
             // hides Under and the two buttons overlap.
             sheet->GetComponent<Image>()->raycastTarget = false;
             s.MakeButton("Ok", {.size = {300, 100}}, sheet);
         },
         {Kind::Overlap}},
        {"declared on top",
         [](UiScene& s) {
             s.MakeButton("Card", {.size = {300, 300}});
             Object* badge = s.Rect("Badge", {.position = {140, 140}, .size = {80, 80}});
             // The badge starts at 100 and the card ends at 150 on both axes, so they do overlap.
             // The marker sits on the badge alone, yet its child text is excused as well.
             badge->AddComponent<LayoutOnTop>();
             AddText(s, "New", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}}, "!", 40,
                     badge);
         },
         {}},
        {"hidden, transparent and scaled-away elements",
         [](UiScene& s) {
             s.MakeButton("A");
             // This and the next two elements lie on top of A, so counting any of them would give
             // an overlap.
             s.MakeButton("Hidden")->GetObject().SetActive(false);
             AddText(s, "Clear", {}, "X", 40)->color.a = 0;
             s.MakeButton("Shrunk")->GetObject().SetLocalScale({0, 0, 1});
         },
         {}},
        {"a full-screen tap area is a backdrop",
         [](UiScene& s) {
             s.MakeButton("Anywhere", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
             s.MakeButton("A");
         },
         {}},
        {"a control inside the platform's insets",
         [](UiScene& s) {
             s.ui.SetSafeInsets({.left = 100});
             // The left edge lands at x = 20, inside the inset of 100.
             s.MakeButton("A", {.anchorMin = {0, 0.5f},
                                .anchorMax = {0, 0.5f},
                                .pivot = {0, 0.5f},
                                .position = {20, 0}});
         },
         {Kind::OutsideSafeArea}},
        {"a control in the banner's band",
         [](UiScene& s) {
             s.ui.SetReservedBand({.top = true, .height = 150});
             // The top edge is 20 below the top of the screen, well within the band of 150.
             s.MakeButton("A", {.anchorMin = {0, 1},
                                .anchorMax = {0, 1},
                                .pivot = {0, 1},
                                .position = {20, -20}});
         },
         {Kind::InBannerBand}},
        {"a safe area keeps its children clear of both",
         [](UiScene& s) {
             s.ui.SetSafeInsets({.left = 100, .top = 40});
             s.ui.SetReservedBand({.top = true, .height = 150});
             Object* panel =
                 s.Rect("Panel", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
             panel->AddComponent<SafeArea>();
             // Sits in the panel's very corner with no offset of its own; only the SafeArea moves
             // it clear, to 100 from the left and 40 + 150 = 190 from the top.
             s.MakeButton("A", {.anchorMin = {0, 1}, .anchorMax = {0, 1}, .pivot = {0, 1}}, panel);
         },
         {}},
        {"masked content counts only where it shows",
         [](UiScene& s) {
             Object* view = s.Rect("View", {.size = {400, 200}});
             view->AddComponent<RectMask>();
             s.MakeButton("In", {.position = {0, 0}}, view);
             s.MakeButton("Out", {.position = {0, 400}}, view);
             // Shares its place with Out, which the view's mask cuts away entirely: the view ends
             // at y 100 and Out lies around 400.
             s.MakeButton("Beside", {.position = {0, 400}});
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh scene, since some set insets or a band that would otherwise
        // carry over to the next.
        UiScene scene;
        c.build(scene);
        EXPECT_EQ(Kinds(scene), c.expected);
    }
}

TEST(LayoutCheck, NamesBothElementsOfAnOverlap) {
    UiScene s;
    s.MakeButton("A", {.position = {-40, 0}});
    s.MakeButton("B", {.position = {40, 0}});
    s.engine.Frame(1.0f / 60.0f);
    auto problems = CheckLayout(s.ui, {.measure = test::FontMeasure()});
    // Stops the test here on a wrong count, because the lines below index the first problem.
    ASSERT_EQ(problems.size(), 1u);
    // The button made first is the path and the later one is the other.
    EXPECT_EQ(problems[0].path, "Canvas/A");
    EXPECT_EQ(problems[0].other, "Canvas/B");
    EXPECT_NE(Describe(problems[0]).find("Overlap: Canvas/A / Canvas/B"), std::string::npos);
}

TEST(LayoutCheck, SafeAreaFollowsTheInsetsAndTheBand) {
    UiScene s;  // 1920 x 1080: one canvas unit per pixel
    s.ui.SetSafeInsets({.left = 80, .top = 30, .right = 60, .bottom = 20});
    s.ui.SetReservedBand({.top = true, .height = 100});
    Object* panel = s.Rect("Panel", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    panel->AddComponent<SafeArea>();
    Object* corner = s.Rect(
        "Corner", {.anchorMin = {0, 1}, .anchorMax = {0, 1}, .pivot = {0, 1}, .size = {10, 10}},
        panel);
    Object* fill =
        s.Rect("Fill", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}}, panel);
    UiRect c = corner->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(c.x, 80, 1e-3);
    // Screen rects count y downward from the top, so this is the top inset of 30 plus the band of
    // 100.
    EXPECT_NEAR(c.y, 130, 1e-3);
    UiRect f = fill->GetComponent<RectTransform>()->ScreenRect();
    // The side insets take 80 + 60 = 140 from the width; top, band and bottom take 30 + 100 + 20 =
    // 150 from the height.
    EXPECT_NEAR(f.width, 1920 - 140, 1e-3);
    EXPECT_NEAR(f.height, 1080 - 150, 1e-3);
    // The panel itself still covers the screen, for its backdrop.
    EXPECT_NEAR(panel->GetComponent<RectTransform>()->ScreenRect().width, 1920, 1e-3);
    // Gives up only the band: the top inset of 30 still holds. The new rect is read without
    // running a frame.
    panel->GetComponent<SafeArea>()->reserveBand = false;
    EXPECT_NEAR(fill->GetComponent<RectTransform>()->ScreenRect().y, 30, 1e-3);
}

TEST(LayoutCheck, ASafeAreaShrinksContentThatNeedsMoreRoomAndCanPlaceItself) {
    UiScene s;  // 1920 x 1080, 100 units of band: 980 units of height are left
    s.ui.SetReservedBand({.top = true, .height = 100});
    Object* panel = s.Rect("Panel", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    // Width has room to spare, so height decides the scale: 980 / 1960 = 0.5, applied to both
    // axes.
    panel->AddComponent<SafeArea>()->minSize = {1000, 1960};
    Object* card = s.Rect("Card", {.size = {1000, 1960}}, panel);
    UiRect c = card->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(c.height, 980, 1e-2);  // scaled by a half to fit
    EXPECT_NEAR(c.width, 500, 1e-2);
    EXPECT_NEAR(c.y, 100, 1e-2);
    // A lone element anchored in the safe rectangle itself, its siblings untouched.
    Object* counter = s.Rect(
        "Counter", {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .size = {200, 80}});
    // Here the component moves its own element instead of its children, so the counter's top edge
    // drops from 0 to 100. Plain below has the same rect without it and stays at 0.
    counter->AddComponent<SafeArea>()->placeSelf = true;
    EXPECT_NEAR(counter->GetComponent<RectTransform>()->ScreenRect().y, 100, 1e-2);
    Object* plain = s.Rect(
        "Plain", {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .size = {200, 80}});
    EXPECT_NEAR(plain->GetComponent<RectTransform>()->ScreenRect().y, 0, 1e-2);
}

// What world labels keep out of: drawn images and texts cut to their masks; not transparent
// pictures, empty texts, a backdrop over most of the screen or a band no banner shows in.
TEST(LayoutCheck, OccupiedRectsAreWhatTheUiDraws) {
    UiScene s;
    s.ui.SetReservedBand({.top = true, .height = 100});
    s.Picture("Backdrop", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    s.Picture("Pill", {.position = {0, 0}, .size = {200, 80}});
    s.Picture("Clear", {.position = {400, 0}})->GetComponent<Image>()->color.a = 0;
    AddText(s, "Empty", {.position = {-400, 0}}, "", 40);
    Object* view = s.Rect("View", {.position = {0, -300}, .size = {200, 100}});
    view->AddComponent<RectMask>();
    s.Picture("Card", {.position = {0, -50}, .size = {200, 100}}, view);
    std::vector<UiRect> rects = s.ui.OccupiedRects();
    ASSERT_EQ(rects.size(), 2u);
    // Centred on 960, 540, so the corner is at 960 - 100 and 540 - 40.
    EXPECT_EQ(rects[0], (UiRect{860, 500, 200, 80}));
    // The view covers y 790 to 890 on screen and the card 840 to 940, which leaves 840 to 890.
    EXPECT_EQ(rects[1], (UiRect{860, 840, 200, 50}));  // the card's half inside its view
}

}  // namespace
}  // namespace hs
