// The route follower on a small course of its own: real joystick, jump-button and keypad taps
// through the UI and the player controller; what the character reaches, and why a route fails.
#include <gtest/gtest.h>

#include <cmath>

#include "app/frame_driver.h"
#include "app/route_follower.h"
#include "engine/render/render_components.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"
#include "game/autoplay/stage_route.h"
#include "game/level/map_manager.h"
#include "game/level/number_password.h"
#include "game/level/password_manager.h"
#include "support/player_fixture.h"
#include "support/temp_dir.h"

namespace hs::test {
namespace {

using game::RouteStep;

/// Swings its object along x through the origin of its start position.
class Sweeper : public Component {
    HS_COMPONENT(Sweeper)
public:
    glm::vec3 start{0.0f};
    // With these defaults x is 4 * sin(2 pi t / 4): it is 4 at t = 1 s, back at 0 at 2 s, -4 at 3
    // s, and passes the centre at its fastest, about 6.3 units a second.
    float amplitude = 4.0f, period = 4.0f;
    void Update() override {
        float t = float(GetEngine().Time());
        // The position comes straight from the engine's clock instead of adding up small moves, so
        // the sweep does not drift, and a test can work out the direction of travel from the same
        // clock.
        GetObject().SetPosition(start +
                                glm::vec3(amplitude * std::sin(6.2831853f * t / period), 0, 0));
    }
};

// Tests queue steps with Add, then call Play, which drives whole frames until the follower stops
// running. Checks then read the character, the controller or the follower's failure text.
class RouteFollowerTest : public PlayerFixture {
protected:
    void SetUp() override {
        driver = std::make_unique<app::FrameDriver>(*engine);
        driver->SetScreen({1920, 1080});
        BuildHud();
        Floor();
        ASSERT_TRUE(LoadCharacter({0, 0, 0}));
        camera->GetObject().SetPosition({0, 3, -6});
        // A short run before the route exists lets the character come to rest on the floor, so the
        // first step starts from a settled state.
        FramesFor(0.3f);
        route = engine->CreateObject("Route")->AddComponent<game::StageRoute>();
    }

    // The game-play HUD as the follower uses it: joystick, jump button, swim buttons.
    void BuildHud() {
        Object* canvas = engine->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        auto rect = [&](const char* name, Object* parent, glm::vec2 anchor, glm::vec2 pos,
                        glm::vec2 size) {
            Object* o = engine->CreateObject(name, parent);
            auto* rt = o->AddComponent<RectTransform>();
            // With both anchors on one point the rect does not stretch with its parent: its size
            // is sizeDelta and its place is an offset from that point. Anchor {1, 0} with {-250,
            // 250} is 250 in and 250 up from the bottom right corner.
            rt->anchorMin = rt->anchorMax = anchor;
            rt->anchoredPosition = pos;
            rt->sizeDelta = size;
            o->AddComponent<Image>();
            return o;
        };
        Object* stick = rect("Joystick", canvas, {0, 0}, {300, 300}, {360, 360});
        controller->joystick = stick->AddComponent<Joystick>();
        Object* jump = rect("Jump", canvas, {1, 0}, {-250, 250}, {220, 220});
        // The handler names its method by text and its target by reference, so a tap has to pass
        // through the button to reach the controller; the tests do not call EventJump themselves.
        jump->AddComponent<Button>()->onClick.push_back(
            {.target = Ref<Object>(&controller->GetObject()),
             .method = "ControlerPlayer.EventJump"});
        controller->btnJump = jump;
        // The swim holder has the same place as the jump button. Its two children are 200 high and
        // centred 120 above and below it, which leaves a gap of 40 between them.
        Object* swim = rect("Swim", canvas, {1, 0}, {-250, 250}, {10, 10});
        for (auto [name, y, up] :
             {std::tuple{"Up", 120.0f, "true"}, std::tuple{"Down", -120.0f, "false"}}) {
            auto* h =
                rect(name, swim, {0.5f, 0.5f}, {0, y}, {200, 200})->AddComponent<PointerHandlers>();
            // Swimming lasts as long as the finger is down, so press and release have handlers of
            // their own. The press passes "true" for up or "false" for down; the release needs no
            // argument.
            h->onPointerDown.push_back({.target = Ref<Object>(&controller->GetObject()),
                                        .method = "ControlerPlayer.EventDownUpDownSwim",
                                        .argument = up});
            h->onPointerUp.push_back({.target = Ref<Object>(&controller->GetObject()),
                                      .method = "ControlerPlayer.EventUpUpDownSwim"});
        }
        // Jump and swim overlap on screen, so the swim pair starts inactive and cannot cover the
        // jump button while the character is on land.
        swim->SetActive(false);
        controller->btnSwimUpDown = swim;
    }

    // The returned reference points into the list of steps. Fill in further fields before the next
    // Add, because growing the list can move its elements.
    RouteStep& Add(const char* action, glm::vec3 point = {}, float radius = 0.5f) {
        route->steps.push_back({.action = action, .point = point, .radius = radius});
        return route->steps.back();
    }

    // Plays the route to its end, or for at most `seconds`.
    app::RouteFollower::State Play(float seconds = 60.0f) {
        // Each call makes a new follower, so a test can change the steps and play again from the
        // first one.
        follower = std::make_unique<app::RouteFollower>(*engine, *driver, *route);
        // The limit counts frames of 1/60 s: 1.5 seconds is 90 frames. If they run out the state
        // is still Running, which tells a test that stopped waiting from a route that failed.
        for (int i = 0;
             i < int(seconds * 60) && follower->GetState() == app::RouteFollower::State::Running;
             ++i) {
            // The order matters: the input opens its frame, the follower then presses or releases,
            // and only after that does the driver run the frame that has to see those changes.
            input->BeginFrame();
            follower->BeforeFrame();
            driver->Frame(1.0f / 60.0f);
        }
        return follower->GetState();
    }

    std::unique_ptr<app::FrameDriver> driver;
    game::StageRoute* route = nullptr;
    // Declared last, so it is destroyed first, while the driver it was built with is still there.
    std::unique_ptr<app::RouteFollower> follower;
};

using State = app::RouteFollower::State;

TEST_F(RouteFollowerTest, RunsJumpsAndClimbsToTheEndWithTheCameraTurnedAside) {
    // The stick is read relative to the camera's yaw: a camera looking along +x must not
    // change where the character goes.
    camera->GetObject().SetEulerAngles({10, 90, 0});
    Box("Step", "Untagged", {0, 0.3f, 8}, {4, 0.6f, 2}, false);           // too high to walk onto
    Box("Ledge", "Untagged", {8, 1.5f, 8}, {4, 3, 4}, false);             // top at 3
    // The ladder is a trigger from z 5.2 to 6, touching the ledge's front face at z 6. It ends at
    // 3.5, half a unit above the ledge's top, so there is still ladder beside the character at the
    // edge.
    Box("Ladder", "Ladder", {8, 1.75f, 5.6f}, {1.2f, 3.5f, 0.8f}, true);  // up its front face
    Add("run", {-2, 0, 3});
    // This stop leaves 1.5 units of run-up before the step's front face at z 7. The jump's point
    // has y 0.6, the top of the step.
    Add("run", {0, 0, 5.5f});
    Add("jump", {0, 0.6f, 8});
    Add("run", {1.5f, 0.6f, 8});
    // From the step the route drops back to the ground and lines up with the ladder in x, so the
    // climb begins with the ladder straight ahead.
    Add("run", {8, 0, 4});
    Add("climb", {8, 3, 7.5f});
    ASSERT_EQ(Play(), State::Done) << follower->Failure();
    // The tolerance of 0.6 is a little wider than the default step radius of 0.5, since a step
    // counts as reached anywhere within its radius.
    EXPECT_NEAR(Pos().x, 8.0f, 0.6f);
    EXPECT_NEAR(Pos().z, 7.5f, 0.6f);
    EXPECT_NEAR(Pos().y, 3.0f, 0.1f);
    EXPECT_FALSE(character->isDie);
    // Done means let go: no stick is held any more.
    EXPECT_FALSE(controller->joystick->IsHeld());
}

TEST_F(RouteFollowerTest, WaitingForTheMovingObstacleSavesTheRunThroughIt) {
    Object* blade = Box("Blade", "obstacles", {0, 1, 4}, {1, 2, 1}, true);
    auto* sweep = blade->AddComponent<Sweeper>();
    // Sweeper overwrites the position with its own start on each update, so the start has to be
    // set here or the blade would swing about the world's origin.
    sweep->start = {0, 1, 4};
    // Both plans stop at z 2.5, short of the blade's path at z 4. The point watched has the
    // blade's own y and z, so the distance compared is just the blade's offset in x.
    auto plan = [&](bool wait) {
        route->steps.clear();
        Add("run", {0, 0, 2.5f}, 0.3f);
        if (wait) {
            RouteStep& w = Add("wait", {0, 1, 4});
            w.watch = blade;
            w.distance = 1.0f;  // first let it come by...
            w.arrive = true;
            RouteStep& w2 = Add("wait", {0, 1, 4});
            w2.watch = blade;
            // The blade is 3 away about 0.54 s after crossing the centre and comes back to the
            // centre 2 s after it. Waiting for it to arrive first means the run starts early in
            // that gap of about 1.46 s, not near its end.
            w2.distance = 3.0f;  // ...then go once it has swung well away
        }
        Add("run", {0, 0, 6.5f}, 0.3f);
    };
    plan(true);
    ASSERT_EQ(Play(), State::Done) << follower->Failure();
    EXPECT_GT(Pos().z, 6.0f);
    EXPECT_FALSE(character->isDie);

    // The same run straight through meets the blade.
    character->GetObject().SetPosition({0, 0, 2.5f});
    // The first run left the character beyond the blade. Moving the object is not enough: the
    // character controller has to take over the new position, and the old speed has to go, before
    // the second run starts.
    character->characterController->SyncFromObject();
    controller->ResetVelocity();
    plan(false);
    // Set off as the blade swings back toward the crossing, so the run meets it.
    auto approaching = [&] {
        float x = blade->Position().x;
        // The cosine has the sign of the blade's speed, so a positive value with x below 0 means
        // it is heading for the centre. The window is 0.14 to 0.23 s before the crossing, about
        // five frames at 60 a second, so stepping frame by frame does not skip over it.
        return x > -1.4f && x < -0.9f && std::cos(6.2831853f * float(engine->Time()) / 4.0f) > 0;
    };
    while (!approaching()) Frame();
    ASSERT_EQ(Play(), State::Failed);
    EXPECT_NE(follower->Failure().find("the character died"), std::string::npos)
        << follower->Failure();
    // Steps count from 0: step 0 is the run to z 2.5, where the character already stands, and step
    // 1 is the run across the blade's path.
    EXPECT_NE(follower->Failure().find("step 1 (run)"), std::string::npos) << follower->Failure();
}

TEST_F(RouteFollowerTest, TypesTheCodeShownOnTheHiddenTextIntoTheKeypad) {
    // The keypad faces the camera: keys on layer 9 that the controller's tap picks.
    camera->GetObject().SetPosition({0, 1.5f, -1});
    camera->GetObject().SetEulerAngles({0, 0, 0});
    // The keypad stays unbuilt until its texts and keys are in place, so its components start with
    // those references set.
    Object* keypad = engine->CreateUnbuiltObject("Keypad", nullptr);
    auto* door = keypad->AddComponent<game::PasswordManager>();
    Object* shown = engine->CreateObject("Display", keypad);
    door->txtPassword = shown->AddComponent<TextMesh>();
    Object* hidden = engine->CreateObject("Hidden", nullptr);
    door->txtPasswordHide = hidden->AddComponent<TextMesh>();
    auto key = [&](const std::string& number, bool check, bool clear, glm::vec3 at) {
        Object* k = engine->CreateObject("Key" + number +
                                             (check   ? "OK"
                                              : clear ? "C"
                                                      : ""),
                                         keypad);
        k->layer = kKeypadLayer;
        k->SetPosition(at);
        k->AddComponent<BoxCollider>()->size = {0.25f, 0.25f, 0.1f};
        auto* n = k->AddComponent<game::NumberPassword>();
        n->number = number, n->isCheck = check, n->isClear = clear;
    };
    // Digits 0 to 4 form the lower row and 5 to 9 the upper. For 7, d % 5 is 2 and d / 5 is 1,
    // which gives x -0.6 and y 1.5. Keys 0.25 wide at a spacing of 0.3 do not overlap, so a tap
    // can hit only one.
    for (int d = 0; d < 10; ++d)
        key(std::to_string(d), false, false,
            {-1.2f + 0.3f * float(d % 5), 1.2f + 0.3f * float(d / 5), 4});
    key("", true, false, {0.6f, 1.2f, 4});
    key("", false, true, {0.6f, 1.5f, 4});
    engine->FinishConstruction(keypad);
    Frame();
    // The code is copied before the route runs, so the final check compares the typed digits with
    // what was shown at the start.
    std::string code = door->txtPasswordHide->text;
    ASSERT_EQ(code.size(), 4u);
    door->passwordInputPlayer = "77";  // left over from an earlier try: the clear key wipes it

    RouteStep& k = Add("keypad");
    k.keypad = keypad;
    ASSERT_EQ(Play(), State::Done) << follower->Failure();
    // An exact match also proves that the clear key was used: with "77" still in front, the input
    // would be six characters long.
    EXPECT_EQ(door->passwordInputPlayer, code);
}

TEST_F(RouteFollowerTest, GoesThroughTheDoorThatInvRandomMarks) {
    // Three monster doors in a wall; the map manager makes one of them safe and marks it.
    Object* map = engine->CreateUnbuiltObject("Map", nullptr);
    auto* manager = map->AddComponent<game::MapManager>();
    Object* start = engine->CreateObject("CheckPoint0", map);
    manager->checkPoint.push_back(start);
    Object* doors = engine->CreateObject("Doors", map);
    for (int i = 0; i < 3; ++i) {
        Object* d = engine->CreateObject("Door" + std::to_string(i), doors);
        d->tag = "DoorMonster";
        d->SetPosition({-3.0f + 3.0f * float(i), 1.2f, 8});
        auto* box = d->AddComponent<BoxCollider>();
        box->size = {2, 2.4f, 0.4f};
        box->isTrigger = true;
        // The mark is 1.2 below the door's centre, which puts it at floor height.
        engine->CreateObject("Mark", d)->SetLocalPosition({0, -1.2f, 0});
    }
    // Doors 2 wide at x -3, 0 and 3 leave gaps that these pieces fill exactly, from -5.5 to 5.5.
    // For example, the piece at -1.5 covers -2 to -1, between the first two doors.
    for (float x : {-4.75f, -1.5f, 1.5f, 4.75f})
        Box("Wall", "Untagged", {x, 1.5f, 8}, {x == -1.5f || x == 1.5f ? 1.0f : 1.5f, 3, 0.4f},
            false);
    Object* mark = engine->CreateObject("Safe", map);
    manager->randomDoors.push_back({.prRandom = doors, .invRandom = mark});
    gm->mapNow = manager;
    engine->FinishConstruction(map);
    Frames(2);
    // The mark is created at the origin and the doors are at z 8, so a position more than 1 away
    // shows that it was moved.
    ASSERT_GT(glm::length(mark->Position()), 1.0f) << "the map manager chose a door";

    // The step has no point, as the choice of door is not known when the route is written.
    Add("safeDoor");
    Add("run", {0, 0, 12});
    ASSERT_EQ(Play(), State::Done) << follower->Failure();
    EXPECT_GT(Pos().z, 11.0f);
    EXPECT_FALSE(character->isDie);
    // Alive and past the wall: only the marked door lets anyone through alive.
}

TEST_F(RouteFollowerTest, AFailedRouteSaysWhichStepWhereAndWhy) {
    struct Case {
        const char* name;
        std::function<void()> build;
        const char* mentions;
    } cases[] = {
        {"unknown action", [this] { Add("hop"); }, "unknown action"},
        {"no steps", [] {}, "no steps"},
        {"unreachable place",
         [this] {
             // The wall spans z 2.5 to 3.5 and is too wide and high to pass. The step's limit of 2
             // s ends before the 5 s given to Play, so the step itself fails and the loop does not
             // just run out.
             Box("Wall", "Untagged", {0, 1.5f, 3}, {20, 3, 1}, false);
             Add("run", {0, 0, 6}).timeout = 2.0f;
         },
         "step 0 (run) at ("},
        {"keypad without its door", [this] { Add("keypad").keypad = engine->CreateObject("Bare"); },
         "no PasswordManager"},
        {"no joystick",
         [this] {
             controller->joystick->GetObject().SetActive(false);
             Add("run", {0, 0, 6});
         },
         "no on-screen joystick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        route->steps.clear();
        // The cases share one fixture and the last one hides the joystick, so it is switched on
        // again before each build, whatever the order of the table.
        controller->joystick->GetObject().SetActive(true);
        c.build();
        EXPECT_EQ(Play(5.0f), State::Failed);
        EXPECT_NE(follower->Failure().find(c.mentions), std::string::npos) << follower->Failure();
    }
}

// A stage can be won while a swim button is held (a box on a pool's bottom): the follower is
// released and dropped at once, so the lift must not wait for a frame it will never run, or the
// next tap (the win panel's button) lands on a pointer still down.
TEST_F(RouteFollowerTest, ReleaseLiftsAHeldSwimButtonAtOnce) {
    Box("Water", "Water", {0, 1.5f, 0}, {40, 3, 40}, true, kWaterLayer);
    // The target is far below the pool's bottom at y 0, so the step cannot finish and the button
    // is still down when Play's 90 frames are over.
    Add("swimDown", {0, -20, 4});
    EXPECT_EQ(Play(1.5f), State::Running);
    ASSERT_TRUE(input->PointerHeld()) << "the swim-down button is held";
    follower->Release();
    follower.reset();
    // No follower takes part in this frame, so the pointer can be up only through what Release
    // did.
    driver->Frame(1.0f / 60.0f);
    EXPECT_FALSE(input->PointerHeld());
}

TEST(StageRouteContent, ValidationNamesUnknownActionsAndStagesOutsideTheMap) {
    TempDir dir;
    dir.Write("content/game/data_game.json",
              R"({"character": "c", "dataSkinCharacters": [], "dataMissionGame": [],
        "dataMaps": [{"MapGame": "maps/m", "amoutCheckpoint": 2, "missionLevels": [{"id": []}]}]})");
    dir.Write("content/templates/c.json", R"({"name": "C"})");
    // The first route is valid, swimUp included, so it must add no error. The second has both a
    // stage outside the map and an unknown action: two errors show that checking goes on after the
    // first.
    dir.Write("content/templates/maps/m.json",
              R"({"name": "M", "children": [{"name": "Routes", "components": [
        {"type": "StageRoute", "stage": 0, "steps": [{"action": "run"}, {"action": "swimUp"}]},
        {"type": "StageRoute", "stage": 3, "steps": [{"action": "run"}, {"action": "hop"}]}]}]})");
    Engine e;
    game::InstallGame(e,
                      {.contentDir = (dir.Path() / "content").string(), .synthesizeSounds = false});
    std::vector<std::string> errors;
    game::CheckRouteContent(e, errors);
    ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
    EXPECT_NE(
        errors[0].find(
            "maps/m.json: /children/0/components/1/stage: expected a stage of the map, 0 to 0"),
        std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("/children/0/components/1/steps/1/action: expected one of run, jump"),
              std::string::npos)
        << errors[1];
    EXPECT_NE(errors[1].find("got 'hop'"), std::string::npos);
}

TEST(StageRouteContent, AStageWithoutARouteIsNamedOnceTheContentHasRoutes) {
    TempDir dir;
    dir.Write("content/game/data_game.json",
              R"({"character": "c", "dataSkinCharacters": [], "dataMissionGame": [],
        "dataMaps": [{"MapGame": "maps/m", "amoutCheckpoint": 3, "missionLevels": [{"id": []}, {"id": []}]},
                     {"MapGame": "maps/n", "amoutCheckpoint": 2, "missionLevels": [{"id": []}]}]})");
    dir.Write("content/templates/c.json", R"({"name": "C"})");
    // Map m has stages 0 and 1 and a route for stage 1 only. Map n has no route at all, yet its
    // stage is reported too, since routes in one map are enough to require them in the others. The
    // empty step adds no error of its own.
    dir.Write(
        "content/templates/maps/m.json",
        R"({"name": "M", "components": [{"type": "StageRoute", "stage": 1, "steps": [{}]}]})");
    dir.Write("content/templates/maps/n.json", R"({"name": "N"})");
    Engine e;
    game::InstallGame(e,
                      {.contentDir = (dir.Path() / "content").string(), .synthesizeSounds = false});
    std::vector<std::string> errors;
    game::CheckRouteContent(e, errors);
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "content/templates/maps/m.json: stage 0 has no StageRoute",
                          "content/templates/maps/n.json: stage 0 has no StageRoute"}));
}

}  // namespace
}  // namespace hs::test
