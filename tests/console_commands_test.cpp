// The automation console in-process: every command against a small scene built in code, with
// what a script would see in the JSON answers and what the game would see of the input.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/headless_app.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/platform/ad_sdk.h"
#include "engine/platform/local_ad_network.h"
#include "engine/store/memory_store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/player/character_manager.h"

namespace hs::test {
namespace {

using nlohmann::json;

/// Records what its handlers were called with.
class ConsoleProbe : public Component {
    HS_COMPONENT(ConsoleProbe)
public:
    // Entries stand in call order, and tests compare the whole vector, so a handler that runs
    // twice or on the wrong probe fails them. Pick writes its number into the entry, as in
    // "Pick:2".
    std::vector<std::string> log;
    // The fixture leaves ProbeA at 3 and sets ProbeB to 7, so an answer shows which instance was
    // read.
    int level = 3;
    // Null on ProbeA and set on ProbeB, which covers both forms a reference takes in an answer:
    // null and the object's path.
    Ref<Object> buddy;
    std::vector<int> marks{1, 2};
    // The names given here are the ones `get` accepts after the dot. An unknown name is answered
    // with this list in alphabetical order, "buddy, level, marks", not in the order visited.
    void Fields(FieldVisitor& v) override {
        v("level", level);
        v("buddy", buddy);
        v("marks", marks);
    }
    // Hit takes no argument and Pick takes an int, so a button bound to Pick has to carry its
    // argument as text: "2" arrives as 2.
    void Handlers(HandlerTable& t) override {
        t.Add("Hit", [this] { log.push_back("Hit"); });
        t.Add("Pick", std::function<void(int)>(
                          [this](int n) { log.push_back("Pick:" + std::to_string(n)); }));
    }
};

/// Records drags that start over its object.
class DragProbe : public Component, public UiDragListener {
    HS_COMPONENT(DragProbe)
public:
    std::vector<glm::vec2> begins, ends;
    // Keeps where the press began, not where the pointer was once the movement counted as a drag,
    // so a test can compare it with the command's start point.
    void OnBeginDrag(const PointerEventData& e) override { begins.push_back(e.pressPosition); }
    void OnEndDrag(const PointerEventData& e) override { ends.push_back(e.position); }
};

/// Moves its button away as the pointer goes down, as a scale-in or slide-in would.
class DodgeProbe : public Component, public UiPointerListener {
    HS_COMPONENT(DodgeProbe)
public:
    void OnPointerDown(const PointerEventData&) override {
        // The shift must exceed half the control's width. The controls here are 200 wide and
        // pressed at the centre, so after 500 units they span 400 to 600 to the right of the
        // pointer, and the release misses them.
        GetObject().GetComponent<RectTransform>()->anchoredPosition.x += 500.0f;
    }
};

/// A component whose field table throws, as a faulty one would.
class ThrowingProbe : public Component {
    HS_COMPONENT(ThrowingProbe)
public:
    void Fields(FieldVisitor&) override { throw std::runtime_error("field table broke"); }
};

/// A store that keeps nothing: every set fails, as on a full disk.
class RefusingStore final : public KeyValueStore {
protected:
    // Together with Save, which drops its value, this makes each key look absent even straight
    // after a set. That is how a lost write shows itself.
    std::optional<StoredValue> Load(std::string_view) const override { return std::nullopt; }
    void Save(std::string_view, const StoredValue&) override {}
};

// A fresh game for each test, with no content and no first scene: just a canvas and two probes.
// GoogleTest builds a new fixture per test, so the clock starts at zero and no stored value or
// held key carries over.
class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() : game({.contentDir = "", .firstScene = ""}) {
        Engine& e = game.GetEngine();
        canvasObject = e.CreateObject("Canvas");
        // Rect hangs its objects under this canvas unless told otherwise, so it has to exist
        // before a test adds any control.
        canvasObject->AddComponent<Canvas>();
        // Creation order sets the console's numbering: ProbeA answers to ConsoleProbe#0 and ProbeB
        // to ConsoleProbe#1, matching the indices of this array.
        probes[0] = e.CreateObject("ProbeA")->AddComponent<ConsoleProbe>();
        probes[1] = e.CreateObject("ProbeB")->AddComponent<ConsoleProbe>();
        probes[1]->level = 7;
        probes[1]->buddy = &probes[0]->GetObject();
    }

    // Adds a rectangle with an Image, which lets the pointer hit it. Positions count from the
    // parent's centre with y up, while console coordinates count from the top left with y down: on
    // the 1920x1080 reference, {-760, 390} is (960 - 760, 540 - 390) = (200, 150). Step the game
    // once before pressing, so that the layout is done.
    Object* Rect(const std::string& name, glm::vec2 position, glm::vec2 size,
                 Object* parent = nullptr) {
        Object* o = game.GetEngine().CreateObject(name, parent ? parent : canvasObject);
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        o->AddComponent<Image>();
        return o;
    }
    // Makes a 200x100 button whose click calls `method`, written as Class.Method, on the target's
    // object. The console's `press` finds buttons by this same binding, so the text must match
    // what the test presses.
    Button* MakeButton(const std::string& name, glm::vec2 position, ConsoleProbe* target,
                       const std::string& method, const std::string& argument = "") {
        auto* b = Rect(name, position, {200, 100})->AddComponent<Button>();
        b->onClick.push_back(
            {.target = Ref<Object>(&target->GetObject()), .method = method, .argument = argument});
        return b;
    }
    // An empty answer fails the test here and gives a null json, because json::parse throws on
    // empty text.
    json Run(const std::string& line) {
        std::string answer = game.Command(line);
        EXPECT_FALSE(answer.empty()) << line;
        return answer.empty() ? json() : json::parse(answer);
    }
    // Expects the command to fail and returns its message. An answer without "ok" counts as a
    // success here and as a failure in ValueOf, so a malformed answer passes neither.
    std::string ErrorOf(const std::string& line) {
        json j = Run(line);
        EXPECT_FALSE(j.value("ok", true)) << line << " -> " << j.dump();
        return j.value("error", "");
    }
    json ValueOf(const std::string& line) {
        json j = Run(line);
        EXPECT_TRUE(j.value("ok", false)) << line << " -> " << j.dump();
        return j.value("value", json());
    }

    // Declared first because the constructor body builds the scene in it. The pointers below refer
    // to objects in its engine and own nothing.
    app::HeadlessGame game;
    Object* canvasObject = nullptr;
    ConsoleProbe* probes[2] = {};
};

TEST_F(ConsoleTest, FramesAndWaitAdvanceFixedSixtiethFrames) {
    // The answer is the engine's total clock, not the time this command added: 30 frames make
    // 30/60 = 0.5 s, the next 1.5 s bring it to 2.0, and zero frames is a valid request that
    // leaves it there.
    EXPECT_NEAR(ValueOf("frames 30")["time"].get<double>(), 0.5, 1e-4);
    EXPECT_NEAR(ValueOf("wait 1.5")["time"].get<double>(), 2.0, 1e-4);
    EXPECT_NEAR(ValueOf("frames 0")["time"].get<double>(), 2.0, 1e-4);
}

TEST_F(ConsoleTest, BadLinesAnswerAnErrorAndTheConsoleGoesOn) {
    struct Case {
        const char* line;
        // A part of the expected message, so the wording around it may change without breaking the
        // test.
        const char* mentions;
    } cases[] = {
        {"fly 3", "unknown command 'fly'"},
        {"frames", "whole number"},
        {"frames -2", "whole number"},
        {"frames 1.5", "whole number"},
        {"wait soon", "seconds"},
        {"tap 10", "X Y"},
        {"drag 0 0 10 10", "SECONDS"},
        {"joystick a b", "X Y"},
        {"key space sideways", "down|up"},
        {"key warp down", "unknown key name 'warp'"},
        {"get ConsoleProbe", "Class[#N].field"},
        {"get Nothing.field", "no live component of type 'Nothing'"},
        {"get ConsoleProbe#5.level", "only 2 live ConsoleProbe"},
        {"get ConsoleProbe#x.level", "Class#N"},
        {"get ConsoleProbe.speed", "its fields: buddy, level, marks"},
        {"teleport", "X Y Z"},
        {"teleport No/Such/Thing", "no object at path"},
        {"store get", "expected get KEY"},
        {"store set K int 1.5", "not a 32-bit integer"},
        {"store set K int 99999999999", "not a 32-bit integer"},
        {"store set K float nan", "not a finite number"},
        {"store set K bool 1", "unknown type 'bool'"},
        {"ads fill maybe", "fill on|off"},
        {"screenshot", "FILE"},
        {"screenshot shot.png", "without the window"},
        {"press", "Class[#N].Method"},
        {"press ConsoleProbe", "Class[#N].Method"},
        {"insets 1 2 3", "L T R B"},
        {"insets 1 2 3 -4", "four pixel counts >= 0"},
        {"insets a b c d", "four pixel counts >= 0"},
        {"layout now", "no arguments"},
        // Element indices too long for any number are no element, not an abort.
        {"get ConsoleProbe.marks.99999999999999999999", "has no field"},
        {"get ConsoleProbe.marks.18446744073709551616", "has no field"},
    };
    for (const Case& c : cases)
        EXPECT_NE(ErrorOf(c.line).find(c.mentions), std::string::npos) << c.line;
    // One frame after all those lines gives exactly 1/60 s, so none of them advanced the clock,
    // not even "frames 1.5" or "frames -2".
    EXPECT_NEAR(ValueOf("frames 1")["time"].get<double>(), 1.0 / 60.0, 1e-4);
}

// Insets stand in for a phone's notch: set, read back, undone; the layout check then names a
// button they cover, and nothing once they are gone.
TEST_F(ConsoleTest, InsetsMoveTheSafeAreaAndTheLayoutCheckSeesIt) {
    MakeButton("Edge", {-850, 0}, probes[0], "ConsoleProbe.Hit");  // 10 px from the left edge
    game.Step();
    EXPECT_EQ(ValueOf("insets"), json::array({0, 0, 0, 0}));
    EXPECT_EQ(ValueOf("layout"), json::array());
    // The order is left, top, right, bottom. The button spans x = 10 to 210, so a left inset of
    // 120 covers its first 110 pixels.
    EXPECT_EQ(ValueOf("insets 120 0 40 20"), json::array({120, 0, 40, 20}));
    // The check looks at the laid-out screen, so a frame has to pass between changing the insets
    // and asking for the problems.
    game.Step();
    json problems = ValueOf("layout");
    ASSERT_EQ(problems.size(), 1u) << problems.dump();
    EXPECT_NE(problems[0].get<std::string>().find("OutsideSafeArea: Canvas/Edge"),
              std::string::npos);
    // The word `platform` drops the override and returns to the platform's own insets, which are
    // zero in this headless game.
    EXPECT_EQ(ValueOf("insets platform"), json::array({0, 0, 0, 0}));
    game.Step();
    EXPECT_EQ(ValueOf("layout"), json::array());
}

TEST_F(ConsoleTest, PressTapsTheVisibleButtonThroughThePointer) {
    MakeButton("Go", {-400, 0}, probes[0], "ConsoleProbe.Hit");
    game.Step();  // lay out
    json v = ValueOf("press ConsoleProbe.Hit");
    EXPECT_EQ(v["control"], "Canvas/Go");
    EXPECT_NEAR(v["at"][0].get<double>(), 960 - 400, 0.5);
    EXPECT_NEAR(v["at"][1].get<double>(), 540, 0.5);
    // Comparing the whole log also shows that one press makes one click, not one for the pointer
    // going down and another for it going up.
    EXPECT_EQ(probes[0]->log, std::vector<std::string>{"Hit"});

    // Hidden buttons are not found; the error says what was looked for.
    canvasObject->Find("Go")->SetActive(false);
    EXPECT_NE(ErrorOf("press ConsoleProbe.Hit").find("no visible button bound to ConsoleProbe.Hit"),
              std::string::npos);
    // Still the single entry from before: the refused press did not reach the handler of the
    // hidden button.
    EXPECT_EQ(probes[0]->log.size(), 1u);
}

TEST_F(ConsoleTest, PressPicksTheInstanceByIndexAndTheButtonByArgument) {
    // A1 and A2 share target and method and differ by argument; A2 and B2 share the argument and
    // differ by target. Neither the instance nor the argument alone is enough to name each button.
    MakeButton("A1", {-600, 200}, probes[0], "ConsoleProbe.Pick", "1");
    MakeButton("A2", {-300, 200}, probes[0], "ConsoleProbe.Pick", "2");
    MakeButton("B2", {300, 200}, probes[1], "ConsoleProbe.Pick", "2");
    game.Step();
    EXPECT_EQ(ValueOf("press ConsoleProbe#1.Pick 2")["control"], "Canvas/B2");
    // Both A2 and B2 take "2"; without an index the press goes to A2, the one bound to instance 0.
    EXPECT_EQ(ValueOf("press ConsoleProbe.Pick 2")["control"], "Canvas/A2");
    EXPECT_EQ(ValueOf("press ConsoleProbe#0.Pick 1")["control"], "Canvas/A1");
    EXPECT_EQ(probes[0]->log, (std::vector<std::string>{"Pick:2", "Pick:1"}));
    EXPECT_EQ(probes[1]->log, std::vector<std::string>{"Pick:2"});

    // With no argument given, A1 and A2 both fit, so the console refuses instead of picking one.
    EXPECT_NE(ErrorOf("press ConsoleProbe.Pick").find("several arguments"), std::string::npos);
    EXPECT_NE(ErrorOf("press ConsoleProbe#1.Pick 1").find("visible ones take: '2'"),
              std::string::npos);
    EXPECT_NE(ErrorOf("press ConsoleProbe#2.Pick 1").find("only 2 live"), std::string::npos);
    // Two entries on ProbeA and one on ProbeB from the three good presses; the three refused ones
    // added nothing.
    EXPECT_EQ(probes[0]->log.size() + probes[1]->log.size(), 3u);
}

TEST_F(ConsoleTest, APressUnderAnOverlayIsBlockedAndReachesNothing) {
    MakeButton("Go", {0, 0}, probes[0], "ConsoleProbe.Hit");
    // Created after the button under the same parent, so it lies on top, and at full reference
    // size it takes the pointer wherever the button is.
    Object* cover = Rect("Cover", {0, 0}, {1920, 1080});
    game.Step();
    EXPECT_NE(ErrorOf("press ConsoleProbe.Hit").find("was blocked by Canvas/Cover"),
              std::string::npos);
    EXPECT_TRUE(probes[0]->log.empty());
    cover->SetActive(false);
    EXPECT_TRUE(Run("press ConsoleProbe.Hit")["ok"].get<bool>());
    EXPECT_EQ(probes[0]->log.size(), 1u);
}

TEST_F(ConsoleTest, APressSaysWhetherItsClickLanded) {
    Button* go = MakeButton("Go", {0, 0}, probes[0], "ConsoleProbe.Hit");
    go->GetObject().AddComponent<DodgeProbe>();
    game.Step();
    // The pointer goes down on the button, which then moves away, so the release comes over empty
    // space. The command has to report that rather than answer ok because it found the button.
    EXPECT_NE(ErrorOf("press ConsoleProbe.Hit").find("did not click it"), std::string::npos);
    EXPECT_TRUE(probes[0]->log.empty());
    // A press handler acts at the press, so it lands although its control moves.
    Object* pad = Rect("Pad", {-500, 300}, {200, 100});
    pad->AddComponent<DodgeProbe>();
    pad->AddComponent<PointerHandlers>()->onPointerDown.push_back(
        {.target = Ref<Object>(&probes[1]->GetObject()), .method = "ConsoleProbe.Hit"});
    game.Step();
    EXPECT_TRUE(Run("press ConsoleProbe#1.Hit")["ok"].get<bool>());
    EXPECT_EQ(probes[1]->log, std::vector<std::string>{"Hit"});
}

TEST_F(ConsoleTest, TapAndDragUseReferenceUnitsOnAnyScreen) {
    // A half-size screen: reference coordinates still name the same place.
    game.Driver().SetScreen({960, 540});
    MakeButton("Corner", {-760, 390}, probes[0],
               "ConsoleProbe.Hit");  // centre at reference (200, 150)
    // Centred at reference (960 + 500, 540 + 300) = (1460, 840), it spans 1260 to 1660 by 690 to
    // 990, so the drag below starts and ends inside it.
    Object* pad = Rect("Pad", {500, -300}, {400, 300});
    auto* drag = pad->AddComponent<DragProbe>();
    game.Step();

    json tap = ValueOf("tap 200 150");
    EXPECT_EQ(tap["hit"], "Canvas/Corner");
    EXPECT_EQ(tap["target"], "Canvas/Corner");
    EXPECT_EQ(probes[0]->log.size(), 1u);
    // A tap on empty screen is still a successful command; its null target tells a script that
    // nothing took it.
    EXPECT_TRUE(ValueOf("tap 1900 20")["target"].is_null());

    ASSERT_TRUE(Run("drag 1400 800 1550 900 0.25")["ok"].get<bool>());
    ASSERT_EQ(drag->begins.size(), 1u);
    ASSERT_EQ(drag->ends.size(), 1u);
    EXPECT_NEAR(drag->begins[0].x, 700, 1);  // screen pixels: half the reference
    EXPECT_NEAR(drag->begins[0].y, 400, 1);
    // The end point is halved like the start: 1550 / 2 = 775 and 900 / 2 = 450.
    EXPECT_NEAR(drag->ends[0].x, 775, 1);
    EXPECT_NEAR(drag->ends[0].y, 450, 1);
    // The drag must end with the pointer released, or the next tap would start with it already
    // held.
    EXPECT_FALSE(game.Driver().GetInput().PointerHeld());
}

TEST_F(ConsoleTest, JoystickHoldsASecondTouchAndLetsGo) {
    Object* area = Rect("Stick", {-700, -300}, {300, 300});
    auto* stick = area->AddComponent<Joystick>();
    MakeButton("Go", {400, 0}, probes[0], "ConsoleProbe.Hit");
    game.Step();

    json held = ValueOf("joystick 0.5 -0.5");
    EXPECT_NEAR(held["axes"][0].get<double>(), 0.5, 1e-3);
    EXPECT_NEAR(held["axes"][1].get<double>(), -0.5, 1e-3);
    // Out-of-range deflections are kept on the unit circle.
    json full = ValueOf("joystick 3 0");
    // A deflection of 3 is cut back to length 1, the most a thumb could give.
    EXPECT_NEAR(full["axes"][0].get<double>(), 1.0, 1e-3);
    // While the stick is held, a tap elsewhere still clicks (two thumbs).
    EXPECT_TRUE(Run("press ConsoleProbe.Hit")["ok"].get<bool>());
    EXPECT_EQ(probes[0]->log.size(), 1u);
    // The press used another touch and left the stick's own in place, with its deflection
    // unchanged.
    EXPECT_TRUE(stick->IsHeld());
    EXPECT_NEAR(stick->Horizontal(), 1.0f, 1e-3f);

    // Zero deflection lifts the touch instead of holding it at the centre, so IsHeld turns false
    // as well as the axes going to zero.
    ValueOf("joystick 0 0");
    EXPECT_FALSE(stick->IsHeld());
    EXPECT_EQ(stick->Axes(), glm::vec2(0.0f));
    // A new full deflection points at the area's edge; the press lands on the centre first.
    json forward = ValueOf("joystick 0 1");
    EXPECT_NEAR(forward["axes"][1].get<double>(), 1.0, 1e-3);
    ValueOf("joystick 0 0");
    area->SetActive(false);
    EXPECT_NE(ErrorOf("joystick 1 0").find("no on-screen joystick"), std::string::npos);
}

TEST_F(ConsoleTest, KeysStayDownUntilReleased) {
    Input& input = game.Driver().GetInput();
    ValueOf("key space down");
    // Read before any step: the command changes the key state at once, and the press edge is
    // visible to the frame that comes next.
    EXPECT_TRUE(input.KeyDown("space"));
    game.Step();
    // No command renewed the key; it stays held across frames until the `up` line.
    EXPECT_TRUE(input.KeyHeld("space"));
    ValueOf("key space up");
    EXPECT_FALSE(input.KeyHeld("space"));
    EXPECT_TRUE(input.KeyUp("space"));
}

TEST_F(ConsoleTest, GetReadsDeclaredFieldsOfTheChosenInstance) {
    EXPECT_EQ(ValueOf("get ConsoleProbe.level"), 3);
    EXPECT_EQ(ValueOf("get ConsoleProbe#1.level"), 7);
    EXPECT_EQ(ValueOf("get ConsoleProbe#1.buddy"), "ProbeA");  // objects print as their path
    EXPECT_TRUE(ValueOf("get ConsoleProbe.buddy").is_null());
    EXPECT_EQ(ValueOf("get ConsoleProbe.marks"), json::array({1, 2}));
    // A destroyed instance no longer counts.
    game.GetEngine().Destroy(&probes[0]->GetObject());
    game.Step();
    // Numbers close up after a destruction: ProbeB was #1 and now answers as the first instance,
    // so a script should not keep a number across one.
    EXPECT_EQ(ValueOf("get ConsoleProbe.level"), 7);
    EXPECT_NE(ErrorOf("get ConsoleProbe#1.level").find("only 1 live"), std::string::npos);
}

TEST_F(ConsoleTest, FindListsComponentsAndTaggedObjectsWithBounds) {
    Engine& e = game.GetEngine();
    Object* parent = e.CreateObject("Walls");
    // Moves the parent off the origin so that the answer shows world positions: 10 + 0 on x and 0
    // + 1 on y give the wall (10, 1, 0).
    parent->SetPosition({10, 0, 0});
    Object* wall = e.CreateObject("Wall", parent);
    wall->tag = "Finish";
    wall->SetLocalPosition({0, 1, 0});
    wall->SetLocalScale({2, 2, 1});
    // Size times scale is 2 x 2 x 4, so the half extents are 1, 1 and 2. Around (10, 1, 0) that
    // gives bounds from (9, 0, -2) to (11, 2, 2).
    wall->AddComponent<BoxCollider>()->size = {1, 1, 4};
    Object* marker = e.CreateObject("Marker", parent);
    marker->tag = "Finish";
    marker->SetActive(false);

    json walls = ValueOf("find tag:Finish");
    ASSERT_EQ(walls.size(), 2u);
    EXPECT_EQ(walls[0]["path"], "Walls/Wall");
    EXPECT_EQ(walls[0]["active"], true);
    EXPECT_EQ(walls[0]["position"], json::array({10.0, 1.0, 0.0}));
    EXPECT_EQ(walls[0]["bounds"]["min"], json::array({9.0, 0.0, -2.0}));
    EXPECT_EQ(walls[0]["bounds"]["max"], json::array({11.0, 2.0, 2.0}));
    EXPECT_EQ(walls[1]["active"], false);
    // Inactive objects are listed too, so scripts must check "active". This one has no collider,
    // hence null bounds.
    EXPECT_TRUE(walls[1]["bounds"].is_null());
    // A tag nobody carries gives an empty list, not an error.
    EXPECT_TRUE(ValueOf("find tag:Nobody").empty());

    json probesFound = ValueOf("find ConsoleProbe");
    ASSERT_EQ(probesFound.size(), 2u);
    EXPECT_EQ(probesFound[0]["path"], "ProbeA");
    EXPECT_EQ(probesFound[1]["path"], "ProbeB");
}

TEST_F(ConsoleTest, TeleportMovesTheCharacterThroughItsCapsule) {
    Engine& e = game.GetEngine();
    Object* floor = e.CreateObject("Floor");
    floor->SetPosition({0, -0.5f, 0});
    // One unit high and centred at y = -0.5, so its top is at y = 0, the height the teleports
    // below aim for.
    floor->AddComponent<BoxCollider>()->size = {100, 1, 100};
    Object* spot = e.CreateObject("Spot Two");
    spot->SetPosition({-4, 0, 6});
    // Left unbuilt so that the manager already has its controller when FinishConstruction runs.
    Object* body = e.CreateUnbuiltObject("Character", nullptr);
    auto* cc = body->AddComponent<CharacterController>();
    body->AddComponent<game::CharacterManager>()->characterController = cc;
    e.FinishConstruction(body);
    game.Step();

    EXPECT_EQ(ValueOf("teleport 3 0 4")["position"], json::array({3.0, 0.0, 4.0}));
    game.Step();
    EXPECT_NEAR(body->Position().x, 3.0f, 1e-3f);
    // The capsule moved along: a move from here starts here.
    cc->Move({1, 0, 0});
    // 3 + 1 = 4. Had the teleport moved the object but not the capsule, this move would have
    // started from the old place.
    EXPECT_NEAR(body->Position().x, 4.0f, 1e-2f);
    EXPECT_EQ(ValueOf("teleport Spot Two")["position"],
              json::array({-4.0, 0.0, 6.0}));  // paths may hold spaces
    EXPECT_NEAR(body->Position().z, 6.0f, 1e-3f);
}

TEST_F(ConsoleTest, StoreReadsAndWritesTypedValues) {
    // A key never written answers null, which keeps it apart from the stored 0 read back further
    // down.
    EXPECT_TRUE(ValueOf("store get CoinPlayer").is_null());
    EXPECT_EQ(ValueOf("store set CoinPlayer int 120"), 120);
    EXPECT_EQ(ValueOf("store get CoinPlayer"), 120);
    // 0.25 is exact in binary, so the stored float can be compared with a double without a
    // tolerance.
    EXPECT_EQ(ValueOf("store set SettingSensitivity float 0.25"), 0.25);
    EXPECT_EQ(ValueOf("store get SettingSensitivity"), 0.25);
    // A string value runs to the end of the line, so its spaces need no quotes.
    EXPECT_EQ(ValueOf("store set LastTime string 2024-05-01 10:00:00"), "2024-05-01 10:00:00");
    EXPECT_EQ(ValueOf("store get LastTime"), "2024-05-01 10:00:00");
    EXPECT_EQ(ValueOf("store set CoinPlayer int 0"), 0);
    EXPECT_EQ(ValueOf("store get CoinPlayer"), 0);
    auto* store = game.GetEngine().GetService<KeyValueStore>();
    // The game's own store service sees the value, so the console writes to the store the game
    // uses and not to a copy.
    EXPECT_EQ(store->GetString("LastTime", ""), "2024-05-01 10:00:00");
}

TEST_F(ConsoleTest, ACommandThatThrowsAnswersAnErrorAndTheNextLineRuns) {
    game.GetEngine().CreateObject("Broken")->AddComponent<ThrowingProbe>();
    EXPECT_NE(ErrorOf("get ThrowingProbe.any").find("field table broke"), std::string::npos);
    // The exception became an answer instead of leaving Command, and the game still steps normally
    // after it.
    EXPECT_NEAR(ValueOf("frames 1")["time"].get<double>(), 1.0 / 60.0, 1e-4);
}

TEST(ConsoleStore, AWriteTheStoreDoesNotKeepAnswersAnError) {
    app::HeadlessGame refusing(
        {.contentDir = "", .store = std::make_unique<RefusingStore>(), .firstScene = ""});
    // Each type is tried with two values, zero among them: a read-back that falls back to 0 for a
    // missing key would take a lost 0 for a kept one.
    for (const char* line : {"store set CoinPlayer int 5", "store set CoinPlayer int 0",
                             "store set ProcessSkin float 0", "store set ProcessSkin float 1",
                             "store set LastTime string x", "store set LastTime string y"}) {
        json answer = json::parse(refusing.Command(line));
        EXPECT_FALSE(answer["ok"].get<bool>()) << line;
        EXPECT_NE(answer.value("error", "").find("could not be written"), std::string::npos)
            << line;
    }
}

TEST_F(ConsoleTest, AdsSteerTheLocalAdNetwork) {
    auto* network = dynamic_cast<LocalAdNetwork*>(game.GetEngine().GetService<AdSdk>());
    // The steering below works on the local network class, so the test stops here if the engine
    // offers another AdSdk.
    ASSERT_NE(network, nullptr);
    network->InitializeSdk();
    EXPECT_EQ(ValueOf("ads fill off"), "fill off");
    network->LoadRewardedAd("video");
    ValueOf("wait 3");
    EXPECT_FALSE(network->IsRewardedAdReady("video"));  // without fill every load fails
    EXPECT_EQ(ValueOf("ads fill on"), "fill on");
    // A loaded video is not enough; one must be showing before it can be completed.
    EXPECT_NE(ErrorOf("ads reward complete").find("no rewarded video"), std::string::npos);

    int rewards = 0, hidden = 0;
    network->notices.rewardReceived.Subscribe(*probes[0], [&](auto&&...) { ++rewards; });
    network->notices.rewarded.hidden.Subscribe(*probes[0], [&](auto&&...) { ++hidden; });
    // A single load need not succeed, so the test asks again each simulated second, up to 20
    // times, and the assertion after the loop catches the case where none did.
    for (int i = 0; i < 20 && !network->IsRewardedAdReady("video"); ++i) {
        network->LoadRewardedAd("video");
        ValueOf("wait 1");
    }
    ASSERT_TRUE(network->IsRewardedAdReady("video"));
    network->ShowRewardedAd("video");
    ValueOf("frames 2");
    EXPECT_TRUE(Run("ads reward complete")["ok"].get<bool>());
    ValueOf("frames 2");
    // Exactly one reward and one hidden notice: completing the video both pays out and closes it,
    // and neither is sent twice.
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(hidden, 1);
}

TEST_F(ConsoleTest, ScriptLinesAnswerInOrderAndQuitEndsTheRun) {
    // Three answers come from this: `frames 2`, the error for `bogus`, and `quit` itself. The
    // comment and the blank line answer nothing, and `frames 5` is never read as a command.
    std::istringstream script("# a comment\n\nframes 2\nbogus\nquit\nframes 5\n");
    std::ostringstream out;
    game.RunLines(script, out);
    std::istringstream lines(out.str());
    std::vector<json> answers;
    for (std::string line; std::getline(lines, line);) answers.push_back(json::parse(line));
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(answers[0]["ok"].get<bool>());
    EXPECT_FALSE(answers[1]["ok"].get<bool>());
    EXPECT_TRUE(answers[2]["ok"].get<bool>());
    EXPECT_NEAR(game.GetEngine().Time(), 2.0 / 60.0, 1e-6);  // nothing ran after quit
}

}  // namespace
}  // namespace hs::test
