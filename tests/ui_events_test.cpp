// Pointer routing: the press, click, drag and pointer-handler rows written in ui_system.h, the
// blocking overlay, the slider, the joystick, the click hook and the console query.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/log.h"
#include "engine/ui/scroll_view.h"
#include "support/ui_fixture.h"

namespace hs {
namespace {

using test::RectDesc;
using test::UiFixture;

/// Logs drag events with their movement.
class DragLog : public Component, public UiDragListener {
    HS_COMPONENT(DragLog)
public:
    // Entries stay in the order the calls arrived, so the tests can check the sequence of begin,
    // drag and end as well as their numbers.
    std::vector<std::string> log;
    void OnBeginDrag(const PointerEventData& e) override {
        log.push_back(fmt::format("begin {},{}", e.delta.x, e.delta.y));
    }
    void OnDrag(const PointerEventData& e) override {
        log.push_back(fmt::format("drag {},{}", e.delta.x, e.delta.y));
    }
    // The end records the position, not the movement, because the last movement is expected to
    // arrive in a drag call of its own just before.
    void OnEndDrag(const PointerEventData& e) override {
        log.push_back(fmt::format("end {},{}", e.position.x, e.position.y));
    }
};

// Kept apart from the gtest fixture so that a table test can build a fresh scene for each case.
// Declaration order matters: B is created before A, so A lies on top where they overlap and B
// comes first in lookups that walk the tree. On a 1920x1080 screen A is centred at (660, 540) and
// B at (1260, 540); off is a point below both.
struct EventScene : test::UiScene {
    Button* b = MakeButton("B", {.position = {300, 0}, .size = {200, 100}}, nullptr, "Say", "B");
    Button* a = MakeButton("A", {.position = {-300, 0}, .size = {200, 100}}, nullptr, "Say", "A");
    glm::vec2 off{960, 1000};
    using UiScene::At;
    glm::vec2 At(Button* button) { return At(&button->GetObject()); }
};
struct Events : ::testing::Test, EventScene {};

// Rows 1-11 of the table in ui_system.h.
TEST_F(Events, ButtonRows) {
    // A case is a list of pointer positions with the button state at each. The clicks it should
    // produce are compared as a whole, so an extra click fails as much as a missing one.
    enum Where { OverA, OverB, Off };
    struct Move {
        Where where;
        bool down;
    };
    struct Case {
        const char* row;
        std::vector<Move> moves;
        std::vector<std::string> clicks;
        // setup changes the scene before the first move, afterFirst right after it, which is while
        // the pointer is still held. Rows 9 and 10 differ just in that moment.
        std::function<void(EventScene&)> setup = nullptr;
        std::function<void(EventScene&)> afterFirst = nullptr;
    };
    std::vector<Case> cases = {
        {"1-2 down and up over A", {{OverA, true}, {OverA, false}}, {"Say:A"}},
        {"3-4 off and back on, up over A",
         {{OverA, true}, {Off, true}, {OverA, true}, {OverA, false}},
         {"Say:A"}},
        {"5 down over A, up off A", {{OverA, true}, {Off, true}, {Off, false}}, {}},
        {"6 down over A, up over B", {{OverA, true}, {OverB, true}, {OverB, false}}, {}},
        {"7 down on nothing, up over A", {{Off, true}, {OverA, true}, {OverA, false}}, {}},
        {"9 non-interactable A on top of B",
         {{OverA, true}, {OverA, false}},
         {},
         [](EventScene& f) {
             // With B moved under A, a click that fell through the non-interactable A would log
             // Say:B. The empty list shows that A still blocks the pointer.
             f.b->GetComponent<RectTransform>()->anchoredPosition = {-300,
                                                                     0};  // B now lies under A
             f.a->interactable = false;
         }},
        {"10 A disabled while held",
         {{OverA, true}, {OverA, false}},
         {},
         nullptr,
         [](EventScene& f) { f.a->interactable = false; }},
        {"11 overlay covers A",
         {{OverA, true}, {OverA, false}},
         {},
         [](EventScene& f) {
             // The overlay is created last and fills the canvas, so it lies above A. It has no
             // handler of its own, yet the press must not get past it.
             f.Picture("Overlay", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
         }},
    };
    for (Case& c : cases) {
        // A new scene per row keeps the log, the held pointer and changed fields of one row from
        // leaking into the next.
        EventScene f;
        if (c.setup) c.setup(f);
        for (size_t i = 0; i < c.moves.size(); ++i) {
            Move m = c.moves[i];
            // The positions are worked out at each step, after setup has run, so a button that
            // setup has moved is still found.
            f.Step(m.where == OverA ? f.At(f.a) : m.where == OverB ? f.At(f.b) : f.off, m.down);
            if (i == 0 && c.afterFirst) c.afterFirst(f);
        }
        EXPECT_EQ(f.counter->log, c.clicks) << "row " << c.row;
    }
}

TEST_F(Events, Row8TapWithinOneFrameClicks) {
    // The pointer is already up again when it is reported, so down alone would show nothing at
    // all. The two went flags carry the press and the release, and both must be handled in this
    // one call.
    ui.ProcessInput({.position = At(a), .down = false, .wentDown = true, .wentUp = true});
    EXPECT_EQ(counter->log, std::vector<std::string>{"Say:A"});
    // The same call must also finish the press, or the pointer would count as held from here on.
    EXPECT_FALSE(ui.IsPointerHeld());
}

TEST_F(Events, PressedTintFollowsThePointerOnAndOffTheButton) {
    Image* image = a->GetComponent<Image>();
    // Checks the state and the colour together, since a button could report one and show the
    // other. The colour is compared exactly, so a half-finished blend would fail.
    auto expectState = [&](bool pressed, glm::vec4 tint, const char* when) {
        EXPECT_EQ(a->IsPressed(), pressed) << when;
        EXPECT_EQ(image->tint, tint) << when;
    };
    Step(At(a), true);
    expectState(true, a->pressedColor, "row 1: held over A");
    Step(off, true);
    expectState(false, a->normalColor, "row 3: moved off");
    Step(At(a), true);
    expectState(true, a->pressedColor, "row 4: back on");
    Step(At(a), false);
    expectState(false, a->normalColor, "row 2: released");
    a->interactable = false;
    // A frame runs between clearing interactable and the check, so the disabled colour is required
    // only after that frame.
    engine.Frame(1.0f / 60.0f);
    expectState(false, a->disabledColor, "non-interactable");
    // Pressing a disabled button must change neither its state nor its colour.
    Step(At(a), true);
    expectState(false, a->disabledColor, "a disabled button is not pressed");
}

// The button is a child of the drag area, so one press has two takers: the button for a click and
// the area for a drag. The area spans y 690 to 990 on screen, which leaves off, at y 1000, just
// outside it.
struct Drags : Events {
    Object* area = Picture("Area", {.position = {0, -300}, .size = {800, 300}});
    DragLog* drag = area->AddComponent<DragLog>();
    Button* inner = MakeButton("Inner", {.size = {200, 100}}, area, "Say", "Inner");
};

// Rows 12-15.
TEST_F(Drags, DragPastTheThresholdTakesThePressAndCarriesEachStepsMovement) {
    glm::vec2 p = At(inner);
    Step(p, true);
    // Four pixels are not yet a drag, so nothing is logged and the button stays pressed.
    Step(p + glm::vec2(4, 0), true);
    EXPECT_TRUE(drag->log.empty()) << "below the threshold";
    EXPECT_TRUE(inner->IsPressed());
    // The step goes from (4, 0) to (15, -2), so its movement is (11, -2). The begin and the first
    // drag both carry that, and the 4 pixels from before are not added.
    Step(p + glm::vec2(15, -2), true);
    EXPECT_EQ(drag->log, (std::vector<std::string>{"begin 11,-2", "drag 11,-2"})) << "row 12";
    EXPECT_FALSE(inner->IsPressed()) << "row 12: the drag took the press";
    // Repeating the position gives a step without movement. The drag goes on, but no call is made
    // and FrameDelta must fall back to zero instead of keeping the last value.
    Step(p + glm::vec2(15, -2), true);
    EXPECT_EQ(drag->log.size(), 2u) << "row 14: no OnDrag for a still step";
    EXPECT_EQ(ui.FrameDelta(), glm::vec2(0, 0));
    // From (15, -2) to (20, 10) is (5, 12): the movement since the last step, not since the press.
    Step(p + glm::vec2(20, 10), true);
    EXPECT_EQ(drag->log.back(), "drag 5,12") << "row 14: this step's movement";
    EXPECT_EQ(ui.FrameDelta(), glm::vec2(5, 12));
    // The release comes at a new place outside the area. The drag still gets the last stretch and
    // its end, so a listener that adds up movements ends where the pointer did.
    Step(off, false);
    EXPECT_EQ(drag->log.back(), fmt::format("end {},{}", off.x, off.y)) << "row 15";
    EXPECT_EQ(drag->log[drag->log.size() - 2],
              fmt::format("drag {},{}", off.x - p.x - 20, off.y - p.y - 10))
        << "the release's own movement arrives before the end";
    EXPECT_TRUE(counter->log.empty()) << "no click after a drag";
}

TEST_F(Drags, Row13SmallMovementKeepsTheClick) {
    glm::vec2 p = At(inner);
    Step(p, true);
    // Six pixels on both axes is about 8.5 in a straight line, still short of a drag, so the
    // release counts as a click on the inner button.
    Step(p + glm::vec2(6, 6), true);
    Step(p + glm::vec2(6, 6), false);
    EXPECT_TRUE(drag->log.empty());
    EXPECT_EQ(counter->log, std::vector<std::string>{"Say:Inner"});
}

TEST_F(Drags, HidingTheDraggedObjectEndsTheDrag) {
    glm::vec2 p = At(inner);
    Step(p, true);
    Step(p + glm::vec2(30, 0), true);
    area->SetActive(false);
    // The area is hidden while the drag is running, and the end has to come by the time this frame
    // is over, with the pointer still down.
    engine.Frame(1.0f / 60.0f);
    // Stops the test here if nothing was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(drag->log.empty());
    EXPECT_EQ(drag->log.back().rfind("end", 0), 0u) << "a hidden look area must not keep turning";
    // The count is taken after the forced end, so the real release that follows can be seen to add
    // nothing.
    size_t n = drag->log.size();
    Step(p, false);
    EXPECT_EQ(drag->log.size(), n) << "ended once";
}

struct Holds : Drags {
    // Placed at (1560, 240) on screen, clear of both buttons and the area, so that the first
    // checks involve the hold button alone. The down and up handlers log different words, which
    // lets the order be checked too.
    PointerHandlers* hold = [this] {
        Object* o = Picture("Hold", {.position = {600, 300}, .size = {150, 150}});
        auto* h = o->AddComponent<PointerHandlers>();
        h->onPointerDown.push_back(
            {.target = Ref<Object>(handlerObject), .method = "UiCounter.Say", .argument = "down"});
        h->onPointerUp.push_back(
            {.target = Ref<Object>(handlerObject), .method = "UiCounter.Say", .argument = "up"});
        return h;
    }();
    // Worked out anew at each call, so it stays right after the button is moved under another
    // parent.
    glm::vec2 HoldAt() { return UiScene::At(&hold->GetObject()); }
};

// Rows 16-18, and a hold button under a drag area.
TEST_F(Holds, EveryPressGetsExactlyOneRelease) {
    // The one sequence that all of the following ways to end a press must produce: a down followed
    // by exactly one up.
    const std::vector<std::string> downUp = {"Say:down", "Say:up"};
    Step(HoldAt(), true);
    EXPECT_EQ(counter->log, std::vector<std::string>{"Say:down"}) << "row 16";
    Step(HoldAt(), false);
    EXPECT_EQ(counter->log, downUp) << "row 17 over H";

    counter->log.clear();
    Step(HoldAt(), true);
    // The pointer leaves before it is released. The up must still go to the object that received
    // the down, not to whatever lies under the pointer.
    Step(off, true);
    Step(off, false);
    EXPECT_EQ(counter->log, downUp) << "row 17 released elsewhere";

    counter->log.clear();
    Step(HoldAt(), true);
    hold->GetObject().SetActive(false);  // e.g. the swim buttons hide on leaving the water
    // The up arrives by the end of this frame although the pointer is still down; the release
    // after it must not send another.
    engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(counter->log, downUp) << "row 18 hidden while held";
    Step(HoldAt(), false);
    EXPECT_EQ(counter->log, downUp) << "no second release";

    counter->log.clear();
    hold->GetObject().SetActive(true);
    hold->GetObject().SetParent(area, false);
    // Now inside the drag area at (1260, 840), to the right of the inner button. Moving 40 pixels
    // is enough to start a drag, so the press is taken away from the button, which counts as its
    // release.
    hold->GetComponent<RectTransform>()->anchoredPosition = {300, 0};
    Step(HoldAt(), true);
    Step(HoldAt() + glm::vec2(40, 0), true);
    Step(HoldAt() + glm::vec2(40, 0), false);
    EXPECT_EQ(counter->log, downUp) << "a drag taking the pointer releases H once";
}

// --- slider ---------------------------------------------------------------------------------

struct Sliders : UiFixture {
    Object* track = Picture("Slider", {.position = {0, -200}, .size = {400, 40}});
    // The fill and the handle are children of the track, because the slider shows its value by
    // moving their anchors, which are fractions of the track's width. The binding has no argument,
    // so the handler logs the slider's own value.
    Slider* slider = [this] {
        auto* s = track->AddComponent<Slider>();
        s->fillRect = Ref<RectTransform>(
            Rect("Fill", {.anchorMin = {0, 0}, .anchorMax = {0, 1}, .size = {0, 0}}, track)
                ->GetComponent<RectTransform>());
        s->handleRect = Ref<RectTransform>(
            Rect("Handle", {.anchorMin = {0, 0}, .anchorMax = {0, 1}, .size = {20, 0}}, track)
                ->GetComponent<RectTransform>());
        s->maxValue = 10;
        s->onValueChanged.push_back(
            {.target = Ref<Object>(handlerObject), .method = "UiCounter.Value"});
        return s;
    }();
    // The track is 400 pixels wide and centred at 960, so it runs from x 760 to 1160. Screen y is
    // 540 + 200 = 740.
    glm::vec2 AtFraction(float t) { return {760 + 400 * t, 740}; }
};

TEST_F(Sliders, PressAndDragSetTheValueAndNotify) {
    Step(AtFraction(0.25f), true);
    EXPECT_FLOAT_EQ(slider->value, 2.5f) << "a press jumps to the pointer";
    // Three pixels of 400 are 0.0075 of the range of 10, so the value grows by 0.075. That is too
    // small a movement for a drag elsewhere, but the slider must follow it.
    Step(AtFraction(0.25f) + glm::vec2(3, 0), true);
    EXPECT_NEAR(slider->value, 2.575f, 1e-4f) << "follows the first small movement";
    // Far past the end of the track at 1160, so the fraction is held at 1 and the value at the
    // maximum.
    Step({2000, 740}, true);
    EXPECT_FLOAT_EQ(slider->value, 10.0f) << "clamped at the end";
    Step({2000, 740}, false);
    EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, 1.0f);
    EXPECT_FLOAT_EQ(slider->handleRect->anchorMin.x, 1.0f);
    // Three changes of value, three calls. The release at an unchanged position adds none.
    ASSERT_EQ(counter->log.size(), 3u);
    EXPECT_EQ(counter->log.back(), "Value:10.000000");

    // Setting the value it already has is silent, and so is the variant without notification,
    // which must still move the handle: 4 of 10 puts its anchor at 0.4.
    slider->SetValue(10);
    slider->SetValueWithoutNotify(4);
    EXPECT_EQ(counter->log.size(), 3u) << "no change or without notify: silent";
    EXPECT_FLOAT_EQ(slider->handleRect->anchorMax.x, 0.4f);
    slider->interactable = false;
    Step(AtFraction(0.9f), true);
    EXPECT_FLOAT_EQ(slider->value, 4.0f) << "not interactable";
}

TEST_F(Sliders, WholeNumbersRound) {
    slider->maxValue = 4;
    slider->wholeNumbers = true;
    struct Case {
        float fraction, value;
    };
    // The first entry names its type so that the braces after it can be converted to it. With a
    // maximum of 4 the pairs sit on both sides of a rounding step: 0.37 * 4 = 1.48 gives 1, and
    // 0.38 * 4 = 1.52 gives 2.
    for (Case c : {Case{0.1f, 0}, {0.13f, 1}, {0.37f, 1}, {0.38f, 2}, {0.62f, 2}, {0.9f, 4}}) {
        Step(AtFraction(c.fraction), true);
        EXPECT_FLOAT_EQ(slider->value, c.value) << c.fraction;
        // Releasing each time makes the next value come from a new press, not from a drag.
        Step(AtFraction(c.fraction), false);
    }
    // Values set from code are rounded as well: 2.6 becomes 3, and the fill then shows 3 / 4 =
    // 0.75.
    slider->SetValue(2.6f);
    EXPECT_FLOAT_EQ(slider->value, 3.0f);
    EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, 0.75f);
}

// --- joystick -------------------------------------------------------------------------------

struct Sticks : UiFixture {
    Object* area = Picture(
        "Stick",
        {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .position = {300, 300}, .size = {200, 200}});
    // The members depend on their order: the stick is added to the area above, and the centre
    // below is worked out from that same area.
    Joystick* stick = [this] {
        auto* j = area->AddComponent<Joystick>();
        j->handle = Ref<RectTransform>(
            Picture("Knob", {.size = {60, 60}}, area)->GetComponent<RectTransform>());
        return j;
    }();
    glm::vec2 centre = UiScene::At(area);  // (300, 780) on 1920 x 1080
};

TEST_F(Sticks, AxesFollowThePointerInsideTheUnitCircleAndResetOnRelease) {
    struct Case {
        glm::vec2 offset;  // screen pixels from the centre, y down
        glm::vec2 axes;
    };
    const float d = 0.70710678f;
    // The stick is 200 units wide, so 100 pixels is full deflection at this scale. Up on screen is
    // negative y but a positive axis. An offset of (300, -300) lies outside the circle and keeps
    // only its direction, 0.7071 on each axis.
    for (Case c : {Case{{50, 0}, {0.5f, 0}},
                   {{0, -50}, {0, 0.5f}},
                   {{-100, 0}, {-1, 0}},
                   {{300, -300}, {d, d}},
                   {{0, 250}, {0, -1}}}) {
        // The press is made at the centre because some of the offsets, such as 250 down, lie
        // outside the stick. Once held, the stick has to follow the pointer there.
        Step(centre + glm::vec2(0, 0), true);
        Step(centre + c.offset, true);
        EXPECT_NEAR(stick->Horizontal(), c.axes.x, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(stick->Vertical(), c.axes.y, 1e-4f) << c.offset.x << "," << c.offset.y;
        EXPECT_LE(glm::length(stick->Axes()), 1.0f + 1e-5f);
        // The handle moves by the clamped axes times 100 units, so it cannot leave the circle even
        // when the pointer does.
        EXPECT_NEAR(glm::distance(stick->handle->anchoredPosition, c.axes * 100.0f), 0.0f, 1e-3f)
            << "handle follows";
        Step(centre + c.offset, false);
        EXPECT_EQ(stick->Axes(), glm::vec2(0, 0)) << "released";
        EXPECT_EQ(stick->handle->anchoredPosition, glm::vec2(0, 0));
    }
}

TEST_F(Sticks, PressAloneDeflectsAndDeadZoneAndExternalInput) {
    Step(centre + glm::vec2(80, 0), true);
    EXPECT_NEAR(stick->Horizontal(), 0.8f, 1e-4f) << "responds on the press, before any drag";
    Step(centre + glm::vec2(80, 0), false);

    stick->deadZone = 0.2f;
    // The offset (10, 10) has a length of about 0.141 of the radius, below the dead zone of 0.2,
    // so both axes read exactly zero.
    Step(centre + glm::vec2(10, 10), true);
    EXPECT_EQ(stick->Axes(), glm::vec2(0, 0)) << "inside the dead zone";
    Step(centre, false);

    // (1, 1) has a length of 1.414 and is brought back to 1, leaving 0.7071 on each axis.
    // Otherwise diagonal movement by keyboard would be faster than by stick.
    stick->SetExternal(1, 1);
    EXPECT_NEAR(glm::length(stick->Axes()), 1.0f, 1e-5f) << "keyboard diagonals are clamped too";
    // The dead zone is still 0.2, yet half deflection reads -0.5. Values beyond the zone are
    // passed on as they are, not stretched to start from zero at its edge.
    Step(centre + glm::vec2(-50, 0), true);
    EXPECT_NEAR(stick->Horizontal(), -0.5f, 1e-4f) << "the pointer wins while held";
    Step(centre, false);
    EXPECT_NEAR(stick->Horizontal(), 0.7071f, 1e-3f) << "back to the external input";
    // After hiding and showing the stick with no pointer on it and the external input at zero, no
    // deflection from earlier may remain.
    area->SetActive(false);
    area->SetActive(true);
    stick->SetExternal(0, 0);
    EXPECT_EQ(stick->Axes(), glm::vec2(0, 0));
}

// Row 19: a second finger taps a button while the first holds the stick.
TEST_F(Sticks, SecondPointerClicksWhileTheFirstHoldsTheStick) {
    Button* jump =
        MakeButton("Jump", {.anchorMin = {1, 0}, .anchorMax = {1, 0}, .position = {-200, 200}});
    // Both pointers are reported before the frame runs, told apart by id. Only down is given, so
    // the press has to be recognised from its change since the last report.
    ui.ProcessInput({.id = 0, .position = centre + glm::vec2(0, -60), .down = true});
    ui.ProcessInput({.id = 1, .position = UiScene::At(&jump->GetObject()), .down = true});
    engine.Frame(1.0f / 60.0f);
    // The first finger is reported again unchanged. The stick must keep its 0.6 while the other
    // pointer is released and clicks.
    ui.ProcessInput({.id = 0, .position = centre + glm::vec2(0, -60), .down = true});
    ui.ProcessInput({.id = 1, .position = UiScene::At(&jump->GetObject()), .down = false});
    engine.Frame(1.0f / 60.0f);
    EXPECT_EQ(counter->log, std::vector<std::string>{"Hit"});
    EXPECT_NEAR(stick->Vertical(), 0.6f, 1e-4f) << "the stick is still held";
    ui.ProcessInput({.id = 0, .position = centre, .down = false});
    EXPECT_EQ(stick->Axes(), glm::vec2(0, 0));
}

// --- click hook, bindings, console ----------------------------------------------------------

TEST_F(Events, ClickHookRunsAfterTheHandlersUnlessTheButtonOptsOut) {
    std::vector<std::string> sounds;
    // The hook reads the last log entry at the moment it runs. That entry is the clicked button's
    // own, which shows that the handler came first.
    ui.SetClickHook([&](Button& button) {
        sounds.push_back(button.GetObject().name + " after " + counter->log.back());
    });
    // B is still clicked and its handler still runs; the flag silences nothing but the hook.
    b->playClickSound = false;
    for (Button* button : {a, b}) {
        Step(At(button), true);
        Step(At(button), false);
    }
    EXPECT_EQ(counter->log, (std::vector<std::string>{"Say:A", "Say:B"}));
    EXPECT_EQ(sounds, std::vector<std::string>{"A after Say:A"});
}

TEST_F(Events, BrokenBindingsAreLoggedOnceAndTheRestStillRun) {
    Object* doomed = engine.CreateObject("Doomed");
    doomed->AddComponent<test::UiCounter>();
    // Inserted at the front, so it is binding 0 in the message, and the good handler sits between
    // two broken ones. Giving up at the first failure would lose Say:A.
    a->onClick.insert(a->onClick.begin(),
                      {.target = Ref<Object>(doomed), .method = "UiCounter.Hit"});
    // Value takes a number, and x cannot be read as one, so this binding must be reported and not
    // called.
    a->onClick.push_back(
        {.target = Ref<Object>(handlerObject), .method = "UiCounter.Value", .argument = "x"});
    engine.Destroy(doomed);
    // The frame lets the destruction take effect, so the reference in the binding points at an
    // object that is gone by the first click.
    engine.Frame(1.0f / 60.0f);
    std::vector<std::string> lines;
    LogSink previous =
        SetLogSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });
    // Two clicks are needed to tell once per binding from once per click: the good handler logs
    // twice while the two complaints stay at two.
    for (int i = 0; i < 2; ++i) {
        Step(At(a), true);
        Step(At(a), false);
    }
    SetLogSink(previous);
    EXPECT_EQ(counter->log, (std::vector<std::string>{"Say:A", "Say:A"}));
    ASSERT_EQ(lines.size(), 2u) << "one line per broken binding, not per click";
    EXPECT_NE(lines[0].find("Canvas/A: Button: onClick[0]: target object was destroyed"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("argument 'x'"), std::string::npos) << lines[1];
}

TEST_F(Events, ConsoleFindsVisibleInteractableControlsAndWhatCoversThem) {
    Button* hidden = MakeButton("Hidden", {.position = {0, 200}});
    hidden->GetObject().SetActive(false);
    // Hidden, Locked, Outside and Last share the handler Hit and differ in why they can or cannot
    // be used. Only Last qualifies, so it has to be the first match although it was created after
    // the others.
    Button* locked = MakeButton("Locked", {.position = {0, 300}});
    locked->interactable = false;
    MakeButton("Outside", {.position = {5000, 0}});
    Button* last = MakeButton("Last", {.position = {0, -300}});

    UiControlLookup first = ui.FindControl("UiCounter.Say");
    EXPECT_EQ(first.control, b) << "B comes first in tree order";
    EXPECT_EQ(first.screenCenter, At(b));
    // The number after the sign counts matches from zero, so 1 asks for the second one. When there
    // are too few, the error says how many were found.
    EXPECT_EQ(ui.FindControl("UiCounter.Say#1").control, a);
    EXPECT_EQ(ui.FindControl("UiCounter.Hit").control, last)
        << "hidden, locked and off-screen buttons are skipped";
    EXPECT_NE(ui.FindControl("UiCounter.Hit#1").error.find("1 found"), std::string::npos);
    for (const char* bad : {"UiCounter.Hit#", "UiCounter.Hit#x", "NoDot"})
        EXPECT_NE(ui.FindControl(bad).error.find("expected"), std::string::npos) << bad;

    // Inside masks only what every one of them shows is reachable: a row scrolled out of a view,
    // and one the view shows but a smaller mask inside it hides.
    Object* view = Rect("View", {.position = {0, 420}, .size = {400, 100}});
    view->AddComponent<RectMask>();
    Button* shown = MakeButton("Shown", {.size = {80, 80}}, view, "Value");
    // The view reaches 200 units to each side, and this button starts at 300 - 40 = 260, so no
    // part of it shows.
    MakeButton("ScrolledOut", {.position = {300, 0}, .size = {80, 80}}, view, "Value");
    Object* inner = Rect("Inner", {.position = {150, 0}, .size = {100, 100}}, view);
    inner->AddComponent<RectMask>();
    // Measured from the view's centre, the inner mask spans 100 to 200. This button spans 50 to
    // 90, inside the view but outside the inner mask, while ShownInside spans 100 to 140 and is
    // visible.
    MakeButton("HiddenInside", {.position = {-80, 0}, .size = {40, 40}}, inner, "Value");
    Button* innerShown =
        MakeButton("ShownInside", {.position = {-30, 0}, .size = {40, 40}}, inner, "Value");
    EXPECT_EQ(ui.FindControl("UiCounter.Value").control, shown);
    EXPECT_EQ(ui.FindControl("UiCounter.Value#1").control, innerShown);
    EXPECT_NE(ui.FindControl("UiCounter.Value#2").error.find("2 found"), std::string::npos);
    // Several methods in one walk: the first of each, as FindControl finds it.
    const std::string_view methods[] = {"UiCounter.Say", "UiCounter.Value", "UiCounter.Hit",
                                        "UiCounter.Nothing"};
    std::vector<UiControlLookup> firsts = ui.FindFirstControls(methods);
    // Must hold before the entries are indexed. There is one result per method in the order asked,
    // and a method without a match still takes its place with an error.
    ASSERT_EQ(firsts.size(), 4u);
    EXPECT_EQ(firsts[0].control, b);
    EXPECT_EQ(firsts[0].screenCenter, At(b));
    EXPECT_EQ(firsts[1].control, shown);
    EXPECT_EQ(firsts[2].control, last);
    EXPECT_EQ(firsts[3].control, nullptr);
    EXPECT_NE(firsts[3].error.find("UiCounter.Nothing"), std::string::npos);

    EXPECT_EQ(ui.TestPoint(first.screenCenter).pressTarget, &b->GetObject());
    // The overlay goes over everything once the lookups are done. TestPoint then tells what a
    // press at the found centre would really reach: the overlay, and no button.
    Object* overlay = Picture("Lock", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    UiPointTest covered = ui.TestPoint(first.screenCenter);
    EXPECT_EQ(covered.hit, overlay) << "the overlay is what the press would reach";
    EXPECT_EQ(covered.pressTarget, nullptr);
}

// The lookup works frames out only under a match; what it finds must be what a walk that works
// out every frame from scratch finds, through safe areas, masks, turns and scales, as elements
// move, hide and the screen changes.
TEST_F(Events, ConsoleLookupsMatchAFullWalkAsTheLayoutChanges) {
    Object* panel = Rect("Panel", {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    // The layout is chosen to mix what can go wrong: a safe area with a minimum size, a group with
    // a turn and an uneven scale, a clipped list, and a corner that places itself by the safe
    // area.
    panel->AddComponent<SafeArea>()->minSize = {1600, 1000};
    Object* group = Rect("Group", {.position = {-200, 100}, .size = {400, 300}}, panel);
    group->SetLocalRotation(glm::angleAxis(glm::radians(20.0f), glm::vec3(0, 0, 1)));
    group->SetLocalScale({1.5f, 0.8f, 1});
    MakeButton("InGroup", {.position = {50, 0}}, group);
    Object* list = Rect("List", {.position = {300, -200}, .size = {300, 200}}, panel);
    list->AddComponent<RectMask>();
    // The content is three times as high as the list that clips it. Rows lie at 240, 80, -80 and
    // -240, so at first the middle two have their centres within the visible 100 units either way.
    Object* content = Rect("Content", {.size = {300, 600}}, list);
    for (int i = 0; i < 4; ++i)
        MakeButton(fmt::format("Row{}", i), {.position = {0, 240.0f - 160 * i}}, content);
    Object* corner =
        Rect("Corner", {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}}, canvasObject);
    corner->AddComponent<SafeArea>()->placeSelf = true;
    MakeButton("InCorner", {}, corner);

    // The walk as it was: every frame from its parent's, every mask's clip at once.
    std::function<void(const Object&, const UiFrame&, UiRect, std::vector<Component*>&,
                       std::vector<glm::vec2>&)>
        walk = [&](const Object& o, const UiFrame& f, UiRect clip, auto& controls, auto& centres) {
            glm::mat3 m = canvas->CanvasToScreenMatrix();
            auto* button = o.GetComponent<Button>();
            if (button && button->interactable && button->Enabled() &&
                button->onClick[0].method == "UiCounter.Hit") {
                // Bounds are the upright box around a possibly turned element, while the centre is
                // that of the element itself. A button counts when its bounds overlap the clip and
                // its centre lies inside it.
                UiRect r = ScreenBounds(f, m);
                glm::vec2 c = ScreenBox(f, m).rect.Center();
                if (r.width > 0 && r.height > 0 && r.x < clip.x + clip.width &&
                    r.y < clip.y + clip.height && r.x + r.width > clip.x &&
                    r.y + r.height > clip.y && clip.Contains(c))
                    controls.push_back(button), centres.push_back(c);
            }
            // The clip is narrowed after the object's own button has been tested, so a mask limits
            // its children and not itself. It is passed by value, so siblings keep the wider one.
            if (o.GetComponent<RectMask>()) {
                UiRect b = ScreenBounds(f, m);
                float x0 = std::max(clip.x, b.x), y0 = std::max(clip.y, b.y);
                float x1 = std::min(clip.x + clip.width, b.x + b.width);
                float y1 = std::min(clip.y + clip.height, b.y + b.height);
                // Masks that do not overlap would give a negative size; holding it at zero leaves
                // an empty clip that nothing can be inside.
                clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
            }
            // Inactive children are skipped with everything below them. Child order is also the
            // order of matches, which the numbered lookups depend on.
            for (size_t i = 0; i < o.ChildCount(); ++i)
                if (const Object* child = o.Child(i); child->ActiveInHierarchy())
                    walk(*child, ChildFrame(f, *child), clip, controls, centres);
        };
    // The changes build on one another, such as the group hidden by one and shown again by the
    // next, so frames kept from any earlier state have a chance to turn up wrongly.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"as built", [] {}},
        {"a parent moved", [&] { group->GetComponent<RectTransform>()->anchoredPosition.x += 90; }},
        {"the list scrolled",
         [&] { content->GetComponent<RectTransform>()->anchoredPosition.y = 170; }},
        {"a group hidden", [&] { group->SetActive(false); }},
        {"a group shown, turned back",
         [&] {
             group->SetActive(true);
             group->SetLocalRotation(glm::quat(1, 0, 0, 0));
         }},
        {"a phone in portrait",
         [&] {
             ui.SetScreenSize({1080, 2340});
         }},
        {"a notch and a band",
         [&] {
             ui.SetSafeInsets({.left = 90, .top = 40});
             ui.SetReservedBand({.top = false, .height = 150});
         }},
        {"a wide window",
         [&] {
             ui.SetScreenSize({2340, 1080});
         }},
    };
    for (const auto& [what, change] : changes) {
        change();
        std::vector<Component*> controls;
        std::vector<glm::vec2> centres;
        // The reference starts at the canvas root with the whole screen as its clip, read after
        // the change so that it has the current size.
        walk(*canvasObject, canvas->RootFrame(), {0, 0, ui.ScreenSize().x, ui.ScreenSize().y},
             controls, centres);
        ASSERT_FALSE(controls.empty()) << what;  // the corner's button at least
        // Goes one past the last expected match on purpose: the lookup must agree on every control
        // found and then find no further one.
        for (size_t i = 0; i <= controls.size(); ++i) {
            UiControlLookup found = ui.FindControl(fmt::format("UiCounter.Hit#{}", i));
            if (i == controls.size()) {
                EXPECT_EQ(found.control, nullptr) << what;
                break;
            }
            EXPECT_EQ(found.control, controls[i]) << what << " #" << i;
            // Exact equality, because a centre worked out from a kept frame has to match one
            // worked out from scratch to the last bit.
            EXPECT_EQ(found.screenCenter, centres[i]) << what << " #" << i;
        }
    }
}

// Game code that reads the raw pointer (taps on keypad keys in the world) leaves a press that
// went to a button: only the frame the pointer went down on a button says so.
TEST_F(Events, APressOnAButtonIsTheUisForThatFrame) {
    const struct {
        const char* name;
        glm::vec2 where;
        bool down, wentDown, wentUp;
        bool expected;
    } steps[] = {
        {"down on A", At(a), true, true, false, true},
        {"still held", At(a), true, false, false, false},
        {"up", At(a), false, false, true, false},
        {"down beside the buttons", off, true, true, false, false},
        {"up", off, false, false, true, false},
        {"a tap within one frame", At(b), false, true, true, true},
        {"nothing", off, false, false, false, false},
    };
    for (const auto& st : steps) {
        // The flags are given in full here, since the last case has both a press and a release in
        // one report while down is already false.
        ui.ProcessInput(
            {.position = st.where, .down = st.down, .wentDown = st.wentDown, .wentUp = st.wentUp});
        // Asked between the input and the frame, which is where a press counts as this frame's. It
        // must be true for a press on a button only, not while held, on release, or beside the
        // buttons.
        EXPECT_EQ(ui.PressedButtonThisFrame(0), st.expected) << st.name;
        engine.Frame(1.0f / 60.0f);
    }
}

// --- scrolling lists ---------------------------------------------------------------------------

// A viewport 300 high over three cards of 200 with gaps of 20: the list reaches 350 below it.
struct Scrolls : UiFixture {
    Object* view = Picture("View", {.size = {400, 300}});
    Object* list = Rect(
        "List",
        {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .pivot = {0.5f, 1}, .size = {400, 300}},
        view);
    // The list is 300 high with its centre as the cards' origin, so its top is at 150. Card2 ends
    // at -400 - 100 = -500, which is 650 below the top; less the 300 of the view, that leaves the
    // 350.
    Button* cards[3] = {MakeButton("Card0", {.position = {0, 40}, .size = {100, 200}}, list),
                        MakeButton("Card1", {.position = {0, -180}, .size = {100, 200}}, list),
                        MakeButton("Card2", {.position = {0, -400}, .size = {100, 200}}, list)};
    ScrollView* scroll = [this] {
        auto* d = view->AddComponent<ScrollView>();
        d->content = Ref<RectTransform>(list->GetComponent<RectTransform>());
        // Without a margin, the ends of the range fall exactly on the edges of the cards.
        d->margin = 0.0f;
        return d;
    }();
    // Turns an upward movement in pixels into canvas units. The minus sign is there because up is
    // negative on screen.
    float Canvas(float pixels) { return canvas->ScreenToCanvasDelta({0, -pixels}).y; }
    // Moves in four equal steps and releases where the last one ended, so the release adds no
    // movement. A negative up drags down the screen.
    void Drag(glm::vec2 from, float up) {
        Step(from, true);
        for (int i = 1; i <= 4; ++i) Step(from - glm::vec2(0, up * float(i) / 4), true);
        Step(from - glm::vec2(0, up), false);
    }
};

TEST_F(Scrolls, DragMovesTheListWithinItsEndsAndATapStillClicks) {
    // An idle step goes first, before the range is read for the first time.
    Step({0, 0}, false);
    EXPECT_NEAR(scroll->Range().y, 350.0f, 0.01f);
    glm::vec2 card = At(&cards[0]->GetObject());
    // Steps of 15 pixels make the first one large enough to start the drag, so all 60 pixels are
    // expected to reach the list.
    Drag(card, 60);
    const float top = scroll->Range().x;  // the first card's top edge is held inside the view
    EXPECT_NEAR(scroll->Offset(), top + Canvas(60), 0.01f) << "the list follows the finger";
    EXPECT_TRUE(counter->log.empty()) << "a drag that starts on a card is no click";
    // The same screen point is still on the first card, which has moved up by 60 but is 200 high.
    // The 2000 pixels go far past the end, so the offset has to stop at 350.
    Drag(card, 2000);
    EXPECT_NEAR(scroll->Offset(), 350.0f, 0.01f) << "the last card's bottom meets the edge";
    EXPECT_NEAR(scroll->Range().y, 350.0f, 0.01f) << "the end does not move with the list";
    Drag(At(view), -3000);
    EXPECT_FLOAT_EQ(scroll->Offset(), top) << "back at the top, and no further";
    Step(At(&cards[1]->GetObject()), true);
    Step(At(&cards[1]->GetObject()), false);
    // A single entry after three drags and one tap: none of the drags clicked, and scrolling has
    // not left the cards unable to take a press.
    EXPECT_EQ(counter->log, std::vector<std::string>{"Hit"});
}

}  // namespace
}  // namespace hs
