// Scenarios written as console scripts against the shipped game, run in-process: each line is a
// command and the answer a player-facing check expects.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/headless_app.h"

namespace hs::test {
namespace {

using nlohmann::json;

struct Line {
    const char* command;
    json expected;  // the answer's value; null: only "ok" is checked
};

void Play(app::HeadlessGame& game, const std::vector<Line>& script) {
    for (const Line& l : script) {
        json answer = json::parse(game.Command(l.command));
        ASSERT_EQ(answer["ok"], true) << l.command << " -> " << answer.dump();
        if (!l.expected.is_null()) {
            EXPECT_EQ(answer["value"], l.expected) << l.command;
        }
    }
}

TEST(ConsoleScenario, FreshStartPlayCollectWinAndCarryOn) {
    app::HeadlessGame game({});
    ASSERT_TRUE(game.Start());
    Play(game, {
                   {"wait 3.5", nullptr},  // the loading screen hands over to the game scene
                   {"get GameManager.isPlayGame", false},
                   {"get InfoPlayer.CheckPointPlayer", 0},
                   {"press PanelHome.TapToPlay", nullptr},
                   {"wait 0.5", nullptr},
                   {"get GameManager.isPlayGame", true},
               });
    // Collect the first stage's boxes, wherever the map puts them.
    json boxes = json::parse(game.Command("find BoxMission"));
    std::vector<std::string> visible;
    for (const json& b : boxes["value"])
        if (b["active"] == true) visible.push_back(b["path"].get<std::string>());
    ASSERT_GE(visible.size(), 1u) << boxes.dump();
    for (size_t i = 0; i < visible.size(); ++i) {
        // Not won before the last box.
        if (i + 1 < visible.size()) Play(game, {{"get InfoPlayer.CheckPointPlayer", 0}});
        Play(game, {{("teleport " + visible[i]).c_str(), nullptr}, {"wait 0.3", nullptr}});
    }
    Play(game, {
                   {"get InfoPlayer.CheckPointPlayer", 1},  // the stage is won and saved
                   {"store get CheckPointPlayer", 1},
                   {"get GameManager.isPlayGame", false},
                   {"wait 3", nullptr},  // the win pose, then the stage-win panel
                   {"press PanelWin.EventNext", nullptr},
                   {"wait 5", nullptr},  // coin flight, then the interstitial
                   {"press HouseAdScreen.Close", nullptr},
                   {"wait 3", nullptr},  // the wipe back into play
                   {"get GameManager.isPlayGame", true},
                   {"get GameManager.indexCheckPointNow", 1},
               });
    json coins = json::parse(game.Command("get InfoPlayer.CoinPlayer"));
    EXPECT_GT(coins["value"].get<int>(), 0);  // the win paid out
    EXPECT_EQ(json::parse(game.Command("store get CoinPlayer"))["value"], coins["value"]);
}

json Value(app::HeadlessGame& game, const std::string& command) {
    json answer = json::parse(game.Command(command));
    EXPECT_EQ(answer["ok"], true) << command << " -> " << answer.dump();
    return answer["value"];
}

bool Shown(app::HeadlessGame& game, const std::string& component) {
    json found = Value(game, "find " + component);
    return !found.empty() && found[0]["active"] == true;
}

// A house interstitial may stand between a result card and the wipe; close it if it shows.
void CloseAdIfShown(app::HeadlessGame& game) {
    (void)game.Command("press HouseAdScreen.Close");
}

void StartPlay(app::HeadlessGame& game) {
    Play(game, {{"wait 3.5", nullptr},
                {"press PanelHome.TapToPlay", nullptr},
                {"wait 0.5", nullptr},
                {"get GameManager.isPlayGame", true}});
}

// Runs into the first deadly volume and waits for the lose card.
void Die(app::HeadlessGame& game) {
    StartPlay(game);
    json deadly = Value(game, "find tag:obstacles");
    ASSERT_FALSE(deadly.empty());
    json box = deadly[0]["bounds"];
    ASSERT_FALSE(box.is_null());
    const float x = (box["min"][0].get<float>() + box["max"][0].get<float>()) / 2;
    const float y = (box["min"][1].get<float>() + box["max"][1].get<float>()) / 2;
    const float z = (box["min"][2].get<float>() + box["max"][2].get<float>()) / 2;
    Value(game, fmt::format("teleport {} {} {}", x, y, z));
    Value(game, "wait 2.5");
    ASSERT_TRUE(Shown(game, "PanelLose"));
}

// Collects the first stage's boxes and waits for the stage-win card.
void WinStage(app::HeadlessGame& game) {
    StartPlay(game);
    for (const json& b : Value(game, "find BoxMission"))
        if (b["active"] == true) {
            Value(game, "teleport " + b["path"].get<std::string>());
            Value(game, "wait 0.3");
        }
    Value(game, "wait 3");
    ASSERT_EQ(Value(game, "get PanelWin#0.coinPlus").is_number(), true);
}

struct WayRow {
    const char* name;
    void (*before)(app::HeadlessGame&);
    std::vector<const char*> presses;  // each followed by a short wait and a closed ad
    bool home;                         // ends at home rather than in play
};

// Every way out of a card or the HUD: the player is never steered behind the covered screen,
// and at home play stays off, so the character neither walks nor dies behind the menus.
TEST(ConsoleScenario, PlayResumesOnlyAsTheHudUncoversAndNeverAtHome) {
    const WayRow rows[] = {
        {"hud home", StartPlay, {"press PanelGamePlay.EventHome"}, true},
        {"lose home", Die, {"press PanelLose.EventHome"}, true},
        {"lose replay", Die, {"press PanelLose.EventReplay"}, false},
        {"win home", WinStage, {"press PanelWin.EventHome"}, true},
        {"win collect", WinStage, {"press PanelWin.EventNext"}, false},
        {"level selection",
         [](app::HeadlessGame& g) { Value(g, "wait 3.5"); },
         {"press PanelHome.OpenSelectLevel", "press ItemSelectLevel#0.EventSelectLevel"},
         false},
    };
    for (const WayRow& r : rows) {
        SCOPED_TRACE(r.name);
        app::HeadlessGame game({});
        ASSERT_TRUE(game.Start());
        r.before(game);
        for (const char* press : r.presses) {
            Value(game, press);
            Value(game, "wait 0.2");
        }
        // Coin flights and interstitials first, then the wipe; poll through all of it.
        for (int i = 0; i < 80; ++i) {
            if (i % 10 == 0) CloseAdIfShown(game);
            if (Value(game, "get GameManager.isPlayGame") == true) {
                ASSERT_TRUE(Shown(game, "PanelGamePlay")) << "steered blind at poll " << i;
            }
            Value(game, "wait 0.1");
        }
        EXPECT_EQ(Shown(game, "PanelHome"), r.home);
        EXPECT_EQ(Value(game, "get GameManager.isPlayGame"), !r.home);
        if (!r.home) continue;
        json before = Value(game, "find tag:Character")[0]["position"];
        Play(game, {{"key w down", nullptr}, {"wait 1", nullptr}, {"key w up", nullptr}});
        EXPECT_EQ(Value(game, "find tag:Character")[0]["position"], before) << "walked at home";
    }
}

// Whether the object at path, which carries a component of the class, is active.
bool Active(app::HeadlessGame& game, const std::string& path, const std::string& cls = "Image") {
    json found = json::parse(game.Command("find " + cls));
    for (const json& o : found["value"])
        if (o["path"] == path) return o["active"].get<bool>();
    ADD_FAILURE() << "no " << path;
    return false;
}

TEST(ConsoleScenario, EscPausesPlayAndTheCardResumesOrGoesHome) {
    app::HeadlessGame game({});
    ASSERT_TRUE(game.Start());
    const std::string card = "Canvas/panelPause/Dim";
    Play(game, {{"wait 3.5", nullptr}, {"key escape down", nullptr}, {"key escape up", nullptr}});
    EXPECT_FALSE(Active(game, card)) << "no pause on the home screen";
    Play(game, {{"press PanelHome.TapToPlay", nullptr},
                {"wait 1", nullptr},
                {"joystick 0 1", nullptr},
                {"key escape down", nullptr},
                {"key escape up", nullptr}});
    EXPECT_TRUE(Active(game, card));
    json before = json::parse(game.Command("find tag:Character"))["value"][0]["position"];
    double time = json::parse(game.Command("frames 1"))["value"]["time"];
    Play(game, {{"wait 1", nullptr}, {"get GameManager.isPlayGame", true}});
    EXPECT_EQ(json::parse(game.Command("frames 1"))["value"]["time"], time) << "the clock stands";
    EXPECT_EQ(json::parse(game.Command("find tag:Character"))["value"][0]["position"], before)
        << "the held stick moves nothing";
    Play(game, {{"press PanelPause.EventResume", nullptr}, {"wait 0.5", nullptr}});
    EXPECT_FALSE(Active(game, card));
    EXPECT_NE(json::parse(game.Command("find tag:Character"))["value"][0]["position"], before)
        << "and runs on after the resume";
    Play(game, {{"joystick 0 0", nullptr},
                {"key p down", nullptr},
                {"key p up", nullptr},
                {"press PanelPause.EventHome", nullptr},
                {"wait 3", nullptr}});  // the wipe
    EXPECT_FALSE(Active(game, card));
    EXPECT_TRUE(Active(game, "Canvas/panelHome", "PanelHome")) << "home, the HUD home button's way";
}

}  // namespace
}  // namespace hs::test
