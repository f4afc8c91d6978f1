// The game manager: start-up of the real game scene, the coin counter frame by frame, what a
// won stage advances and stores, and the screen wipe's timings.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/content/assets.h"
#include "engine/content/template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/level/map_manager.h"
#include "game/services/audio_manager.h"
#include "support/game_fixture.h"

namespace hs::game {
namespace {

// Drives the game manager through start-up, coin changes, won stages and the screen wipe, and
// checks what appears on screen, in the store and on the audio device. Most tests use a small
// scene wired by hand in a fixture constructor, and one loads the real scene. Player progress sits
// in static fields of InfoPlayer, mirrored in the store, so tests set those fields, call the
// manager and then compare both. Time moves only when a test runs frames, which lets it check the
// state at an exact step or second. The templates made here hold just a name, enough to recognise
// which map was copied.
std::shared_ptr<Template> MakeTemplate(const std::string& name) {
    auto t = std::make_shared<Template>();
    t->name = name;
    t->file = "test/" + name;
    t->root = nlohmann::json{{"name", name}};
    return t;
}

// A game scene built in code: game manager, panel switcher, sound player, map parent, coin
// counter and wipe overlay; content of two maps with 3 and 2 stages.
class FlowScene : public test::GameFixture {
protected:
    FlowScene() {
        // InfoPlayer's fields are static and outlive a test, so loading from the empty store
        // clears what an earlier test left behind. It comes first because the manager's start-up
        // shows the balance and loads the saved map.
        InfoPlayer::Load(Store());  // the fixture's store is empty: first launch
        auto data = std::make_shared<DataGame>();
        data->character = MakeTemplate("Character");
        data->dataMaps.resize(2);
        // Four checkpoints are three stages and the finish; the second map has two stages in the
        // same way.
        data->dataMaps[0] = {.MapGame = MakeTemplate("Map0"), .amoutCheckpoint = 4};
        data->dataMaps[1] = {.MapGame = MakeTemplate("Map1"), .amoutCheckpoint = 3};
        data->dataSkinCharacters.resize(1);

        home = engine->CreateObject("panelHome");
        gamePlay = engine->CreateObject("panelGamePlay");
        ui = Make<UiManager>("UiManager", [&](UiManager& u) {
            u.panelHome = home;
            u.panelGamePlay = gamePlay;
        });
        audio = Make<AudioManager>("AudioManager", [&](AudioManager& a) {
            a.audioGame = engine->CreateObject("audioGame")->AddComponent<AudioSource>();
            a.audioClipWin = engine->GetService<Assets>()->Get<AudioClip>("audioClipWin");
        });
        posMap = engine->CreateObject("Maps");
        counter = engine->CreateObject("Coin")->AddComponent<Text>();
        overlay = engine->CreateObject("ChangeScene");
        // The shape is what shrinks and grows, while its parent is what gets switched on and off,
        // so it has to be a child of the overlay.
        shape = engine->CreateObject("Shape", overlay)->AddComponent<RectTransform>();
        shape->sizeDelta = {2500, 2500};
        overlay->SetActive(false);
        // Made last, when the objects its fields refer to already exist.
        gm = Make<GameManager>("GameManager", [&](GameManager& g) {
            g.dataGame = data;
            g.posMap = posMap;
            g.txtCoinGame = counter;
            g.uiChangeScene = shape;
        });
        Frames(1);  // start-up
    }

    // Creates a component whose fields are set before it wakes.
    template <class T>
    T* Make(const char* name, const std::function<void(T&)>& init) {
        Object* o = engine->CreateObject(name);
        // While the object is inactive the component does not wake. Left active, it would wake
        // inside AddComponent, before init had filled its fields.
        o->SetActive(false);
        T* c = o->AddComponent<T>();
        init(*c);
        o->SetActive(true);
        return c;
    }

    // A stand-in map copy with the given number of stages.
    void SetCurrentMap(int stages) {
        auto* map = engine->CreateObject("MapCopy", posMap)->AddComponent<MapManager>();
        // Empty entries are enough, since only their number says how many stages the map has.
        map->parentMissionLevel.resize(stages);
        gm->mapNow = map;
    }

    // The device's list keeps growing through a test, so a test with several wins must compare
    // with an earlier count.
    int WinClips() const {
        auto clips = PlayedClips();
        return static_cast<int>(std::count(clips.begin(), clips.end(), "audioClipWin"));
    }

    // Filled by the constructor, so that tests look at the very objects the managers were given.
    Object* home = nullptr;
    Object* gamePlay = nullptr;
    Object* posMap = nullptr;
    Object* overlay = nullptr;
    UiManager* ui = nullptr;
    AudioManager* audio = nullptr;
    Text* counter = nullptr;
    RectTransform* shape = nullptr;
    GameManager* gm = nullptr;
};

// Separate from the hand-built scene, so that the managers found are those of the loaded scene.
class FlowGameScene : public test::GameFixture {};

TEST_F(FlowGameScene, FirstLaunchStartsTheRealGameAtHomeOnMapZero) {
    LoadScene("GameScene");
    Frames(1);
    auto* gm = GameManager::instance.Get();
    auto* ui = UiManager::instance.Get();
    // Fatal, because the pointers are used right below.
    ASSERT_TRUE(gm && ui && AudioManager::instance);
    EXPECT_TRUE(ui->panelHome->ActiveSelf());
    EXPECT_FALSE(ui->panelGamePlay->ActiveSelf());
    EXPECT_FALSE(gm->isPlayGame);
    EXPECT_EQ(gm->indexMapNow, 0);
    EXPECT_EQ(gm->indexCheckPointNow, 0);
    ASSERT_EQ(gm->posMap->ChildCount(), 1u);
    ASSERT_TRUE(gm->dataGame && !gm->dataGame->dataMaps.empty());
    // The copy is compared with the name in the template's own JSON, so renaming the first map in
    // the content does not break the test.
    EXPECT_EQ(gm->posMap->Child(0)->name,
              gm->dataGame->dataMaps[0].MapGame->root.Get().value("name", ""))
        << "the first map of the content";
    EXPECT_EQ(gm->txtCoinGame->text, "0");
    EXPECT_FALSE(gm->uiChangeScene->GetObject().Parent()->ActiveSelf())
        << "the wipe overlay waits hidden";
    EXPECT_EQ(engine->FindAll<GameManager>().size(), 1u);
}

TEST_F(FlowScene, StartUpShowsHomeLoadsTheSavedMapAndWritesTheBalance) {
    EXPECT_TRUE(home->ActiveSelf());
    EXPECT_FALSE(gamePlay->ActiveSelf()) << "the HUD counts as current before the first switch";
    ASSERT_EQ(posMap->ChildCount(), 1u);
    EXPECT_EQ(posMap->Child(0)->name, "Map0");
    EXPECT_EQ(counter->text, "0");
}

TEST_F(FlowScene, LoadMapReplacesTheMapCopyAtTheEndOfTheFrame) {
    gm->LoadMap(1, 2);
    // The indices change at once, but the old map copy is gone only after a frame, so the children
    // are counted later.
    EXPECT_EQ(gm->indexMapNow, 1);
    EXPECT_EQ(gm->indexCheckPointNow, 2);
    Frames(1);
    ASSERT_EQ(posMap->ChildCount(), 1u);
    EXPECT_EQ(posMap->Child(0)->name, "Map1");
}

TEST_F(FlowScene, AGainCountsTheCounterUpToTheNewBalanceFrameByFrame) {
    InfoPlayer::CoinPlayer = 20;
    gm->UpdateCoin(true, 50);
    EXPECT_EQ(InfoPlayer::CoinPlayer, 70);
    // The full balance is stored at the call, not when the counter arrives, so quitting in the
    // middle of a count loses nothing.
    EXPECT_EQ(Store().GetInt("CoinPlayer", -1), 70);
    // 20 plus a tenth of the remaining difference each frame, in single precision, shown
    // rounded halves-to-even; the routine ends in the frame that shows 70.
    const int shown[] = {25, 30, 34, 37, 40, 43, 46, 48, 51, 53, 54, 56, 57, 59, 60,
                         61, 62, 62, 63, 64, 65, 65, 66, 66, 66, 67, 67, 67, 68, 68,
                         68, 68, 68, 69, 69, 69, 69, 69, 69, 69, 69, 69, 69, 70};
    // Step 0 is read before any frame: the call itself makes the first step, 20 + 5 = 25. The next
    // gives 29.5, shown as 30, then 33.55, shown as 34. After 44 steps about 0.49 is left, so
    // 69.51 shows as 70.
    for (size_t i = 0; i < std::size(shown); ++i) {
        if (i > 0) Frames(1);
        ASSERT_EQ(counter->text, std::to_string(shown[i])) << "step " << i;
    }
    // Any further step would overwrite this text, so finding it unchanged proves that the count
    // has stopped.
    counter->text = "ended";
    Frames(3);
    EXPECT_EQ(counter->text, "ended") << "the count routine ended when it showed the balance";
}

TEST_F(FlowScene, ASpendCountsTheCounterDownFromTheOldBalance) {
    struct Case {
        int balance, spend, first;
    };
    // Buying a 300-coin skin with 350 coins must never show a negative count.
    for (Case c : {Case{120, 50, 115}, Case{350, 300, 320}}) {
        InfoPlayer::CoinPlayer = c.balance;
        gm->UpdateCoin(false, c.spend);
        const int after = c.balance - c.spend;
        EXPECT_EQ(Store().GetInt("CoinPlayer", -1), after);
        EXPECT_EQ(counter->text, std::to_string(c.first));
        int last = c.first;
        // The limit keeps a stuck count from hanging the test. The longer case needs about 61
        // steps for its difference of 300 to fall below half a coin.
        for (int i = 0; i < 120 && last != after; ++i) {
            Frames(1);
            const int now = std::stoi(counter->text);
            ASSERT_LE(now, last) << "counts down only";
            ASSERT_GE(now, after);
            last = now;
        }
        EXPECT_EQ(last, after);
    }
}

TEST_F(FlowScene, CountRoundsHalvesToEvenAndFollowsALaterChange) {
    gm->UpdateCoin(true, 5);
    EXPECT_EQ(counter->text, "0") << "0.5 shows as 0";
    Frames(1);
    EXPECT_EQ(counter->text, "1");  // 0.95
    gm->UpdateCoin(true, 100);      // a second count runs beside the first
    // Both counts write to the same text, so the first must not pull it back to its old goal of 5;
    // it has to settle on the joint balance of 105.
    Frames(200);
    EXPECT_EQ(InfoPlayer::CoinPlayer, 105);
    EXPECT_EQ(counter->text, "105");
}

TEST_F(FlowScene, ALargeBalanceStillEndsOnTheBalance) {
    // Above about a million a tenth of the last half coin no longer moves a float.
    InfoPlayer::CoinPlayer = 1500001;
    // Floats of this size are 0.125 apart, so adding 0.05, a tenth of half a coin, changes
    // nothing. A count stuck at 1500010.5 would show the even 1500010 for good, so it needs
    // another way to end.
    gm->UpdateCoin(true, 10);
    Frames(400);
    EXPECT_EQ(counter->text, "1500011");
    counter->text = "ended";
    Frames(2);
    EXPECT_EQ(counter->text, "ended");
}

TEST_F(FlowScene, CoinSumsSaturateAndTheCountStillEnds) {
    struct Case {
        int balance;
        bool plus;
        int coins;
        int want;
        const char* shown;  // the counter once the count ended
    } cases[] = {
        {2147483647, true, 48, 2147483647, "2.147484E+09"},  // a spin payout on a full purse
        {2147483600, true, 100, 2147483647, "2.147484E+09"},
        {30, false, 50, 0, "0"},  // never below zero
        {0, false, 2147483647, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        InfoPlayer::CoinPlayer = c.balance;
        gm->UpdateCoin(c.plus, c.coins);
        EXPECT_EQ(InfoPlayer::CoinPlayer, c.want);
        EXPECT_EQ(Store().GetInt("CoinPlayer", -1), c.want);
        Frames(600);
        EXPECT_EQ(counter->text, c.shown);
        counter->text = "ended";
        Frames(2);
        EXPECT_EQ(counter->text, "ended");
    }
}

TEST_F(FlowScene, WinningAdvancesThePositionAndTheFrontierOnlyAtTheFrontier) {
    struct Case {
        const char* what;
        // The first pair is the furthest position the player has reached, the frontier; the second
        // is the stage being won, which may lie behind it.
        int mapPlayer, checkPointPlayer, mapNow, stageNow, stages;
        int wantMapNow, wantStageNow;
        int storedMap, storedStage;  // -1: not stored
        bool pointLast;
    } cases[] = {
        {"frontier stage", 0, 0, 0, 0, 3, 0, 1, -1, 1, false},
        {"stage behind the frontier", 1, 0, 0, 1, 3, 0, 2, -1, -1, false},
        {"last stage of a map behind the frontier", 1, 1, 0, 2, 3, 1, 0, -1, -1, true},
        {"last stage of the frontier map", 0, 2, 0, 2, 3, 1, 0, 1, 0, true},
    };
    // Winning stage 0 of 3 at the frontier stores only the new stage. Winning stage 2 of 3 moves
    // to stage 0 of the next map, and both values are stored if that was the frontier. Behind the
    // frontier only the current position moves.
    for (auto& c : cases) {
        InfoPlayer::MapPlayer = c.mapPlayer;
        InfoPlayer::CheckPointPlayer = c.checkPointPlayer;
        // The marker -1 is never a real position, so any value the win writes to the store can be
        // told from no write at all.
        Store().SetInt("MapPlayer", -1);
        Store().SetInt("CheckPointPlayer", -1);
        gm->indexMapNow = c.mapNow;
        gm->indexCheckPointNow = c.stageNow;
        gm->indexMission = c.stageNow;
        gm->isPlayGame = true;
        gm->pointNear = engine->CreateObject("marker");
        SetCurrentMap(c.stages);
        int clipsBefore = WinClips();

        gm->CheckWin();
        EXPECT_EQ(gm->indexMapNow, c.wantMapNow) << c.what;
        EXPECT_EQ(gm->indexCheckPointNow, c.wantStageNow) << c.what;
        EXPECT_EQ(Store().GetInt("MapPlayer", -1), c.storedMap) << c.what;
        EXPECT_EQ(Store().GetInt("CheckPointPlayer", -1), c.storedStage) << c.what;
        // The static fields are compared only where a write is expected, since they must agree
        // with the store after it.
        if (c.storedMap >= 0) {
            EXPECT_EQ(InfoPlayer::MapPlayer, c.storedMap) << c.what;
        }
        if (c.storedStage >= 0) {
            EXPECT_EQ(InfoPlayer::CheckPointPlayer, c.storedStage) << c.what;
        }
        EXPECT_EQ(gm->isPointLast, c.pointLast) << c.what;
        EXPECT_FALSE(gm->isPlayGame) << c.what;
        // The manager must let go of the marker object when the stage is won.
        EXPECT_FALSE(gm->pointNear) << c.what;
        EXPECT_FALSE(gm->isEndGame) << c.what;
        // The clip is looked for on the device after a frame has run.
        Frames(1);
        EXPECT_EQ(WinClips(), clipsBefore + 1) << c.what;
    }
}

TEST_F(FlowScene, WinningTheLastStageOfTheLastMapMarksTheEndAndStoresNothing) {
    InfoPlayer::MapPlayer = 1;
    InfoPlayer::CheckPointPlayer = 1;
    gm->indexMapNow = 1;
    gm->indexCheckPointNow = 1;
    gm->indexMission = 1;
    gm->isPlayGame = true;
    // Two stages make index 1 the last one, and the content ends with map 1, so there is no
    // position to move on to.
    SetCurrentMap(2);
    gm->CheckWin();
    Frames(1);
    EXPECT_TRUE(gm->isEndGame);
    EXPECT_TRUE(gm->isPointLast);
    EXPECT_FALSE(gm->isPlayGame);
    EXPECT_EQ(gm->indexMapNow, 1);
    EXPECT_EQ(gm->indexCheckPointNow, 1);
    EXPECT_EQ(InfoPlayer::MapPlayer, 1);
    EXPECT_EQ(InfoPlayer::CheckPointPlayer, 1);
    // The key was never written in this test, so reading the default back shows that the win
    // stored nothing.
    EXPECT_EQ(Store().GetInt("MapPlayer", -1), -1);
    EXPECT_EQ(Store().GetInt("CheckPointPlayer", -1), -1);
    EXPECT_EQ(WinClips(), 0);
}

TEST_F(FlowScene, WipeCoversAtOneSecondAndUncoversAtThree) {
    std::vector<std::pair<std::string, double>> log;
    bool homeShownAtCover = true;
    bool overlayShownAtUncover = true;
    // Both callbacks capture locals by reference, which works because they run inside the Run
    // calls below. They note what is visible at that moment, since the order of hiding and calling
    // cannot be seen afterwards.
    gm->ChangeScene(
        [&] {
            log.push_back({"covered", engine->Time()});
            homeShownAtCover = home->ActiveSelf();
        },
        [&] {
            log.push_back({"uncovered", engine->Time()});
            overlayShownAtUncover = overlay->ActiveSelf();
        });
    EXPECT_TRUE(overlay->ActiveSelf());
    Run(0.95f);
    EXPECT_TRUE(log.empty());
    // Still shrinking from 2500 towards zero just before the cover.
    EXPECT_GT(shape->Size().x, 0.0f);
    Run(0.1f);
    ASSERT_EQ(log.size(), 1u);
    // The fixture's constructor has already run one frame, so the engine's clock is a sixtieth of
    // a second ahead of the call.
    EXPECT_NEAR(log[0].second - 1.0 / 60, 1.0, 0.02) << "covered 1 s after the call";
    EXPECT_FALSE(homeShownAtCover) << "the current panel is hidden before the callback";
    EXPECT_FLOAT_EQ(shape->Size().x, 0.0f);
    // Now 1.95 s after the call. The next run ends at 2.95 s, still without the second callback,
    // and the last one passes 3 s.
    Run(0.9f);
    EXPECT_FLOAT_EQ(shape->Size().x, 0.0f) << "held covered for 1 s";
    Run(1.0f);
    EXPECT_EQ(log.size(), 1u);
    Run(0.1f);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NEAR(log[1].second - 1.0 / 60, 3.0, 0.02) << "uncovered 3 s after the call";
    EXPECT_FALSE(overlayShownAtUncover) << "the overlay is off before the callback";
    EXPECT_FLOAT_EQ(shape->Size().x, 2500.0f);
    EXPECT_FLOAT_EQ(shape->Size().y, 2500.0f);
    // The wipe hides the current panel but shows none itself, so what comes next is up to the
    // callbacks.
    EXPECT_FALSE(home->ActiveSelf());
}

TEST_F(FlowScene, WipeWithoutCallbacksStillCoversHidesAndUncovers) {
    // Missing callbacks must be skipped without cutting the wipe short, as hiding the panel and
    // switching off the overlay do not depend on them.
    gm->ChangeScene(nullptr, nullptr);
    Run(1.05f);
    EXPECT_FALSE(home->ActiveSelf());
    EXPECT_TRUE(overlay->ActiveSelf());
    Run(2.0f);
    EXPECT_FALSE(overlay->ActiveSelf());
    EXPECT_FLOAT_EQ(shape->Size().x, 2500.0f);
}

TEST_F(FlowScene, OverlappingWipesEachRunTheirOwnCallbacks) {
    std::vector<std::string> log;
    gm->ChangeScene([&] { log.push_back("A covered"); }, [&] { log.push_back("A uncovered"); });
    Run(0.5f);
    gm->ChangeScene([&] { log.push_back("B covered"); }, [&] { log.push_back("B uncovered"); });
    // A is covered at 1 s and uncovered at 3 s; B starts half a second later, so its times are 1.5
    // s and 3.5 s. The checks fall just after each of these: 1.05, 1.55, 3.05 and 3.55 s.
    Run(1.05f - 0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"A covered"}));
    Run(0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"A covered", "B covered"}));
    Run(1.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"A covered", "B covered", "A uncovered"}));
    Run(0.5f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"A covered", "B covered", "A uncovered", "B uncovered"}));
    // Two more seconds give a repeated callback time to show up.
    Run(2.0f);
    EXPECT_EQ(log.size(), 4u) << "each callback ran once";
}

}  // namespace
}  // namespace hs::game
