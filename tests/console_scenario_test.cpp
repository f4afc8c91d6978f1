// Scenarios written as console scripts against the shipped game, run in-process: each line is a
// command and the answer a player-facing check expects.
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
