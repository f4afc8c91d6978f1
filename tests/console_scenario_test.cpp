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
                   {"teleport Maps/TestMap/Stage0/Box0", nullptr},
                   {"wait 0.3", nullptr},
                   {"get InfoPlayer.CheckPointPlayer", 0},  // one of two boxes
                   {"teleport Maps/TestMap/Stage0/Box1", nullptr},
                   {"wait 0.3", nullptr},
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

}  // namespace
}  // namespace hs::test
