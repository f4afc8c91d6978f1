// The lose and end-of-game screens: continue from the last marker, replay, home, the skip rule
// and its withheld case at the end of the content, and the end screen's late button.
#include <gtest/gtest.h>

#include "support/results_fixture.h"

namespace hs::game {
namespace {

class ResultsLoseTest : public test::ResultsFixture {
protected:
    // Looks the panel up anew at each call, so it follows the ui that Build makes after
    // FreshEngine.
    PanelLose* Lose() { return ui->panelLose->GetComponent<PanelLose>(); }
    // A death: play stops and the lose panel opens.
    PanelLose* Die() {
        // Play stops before the panel opens, and one frame runs so the buttons are settled when
        // the caller reads them.
        gm->isPlayGame = false;
        ui->ShowWinLose(false);
        Frames(1);
        return Lose();
    }
    // Touches the current map copy's mid-stage marker.
    void TouchMarker() { gm->pointNear = MapCopy()->Find("Marker"); }
};

TEST_F(ResultsLoseTest, ContinueIsOfferedOnlyAfterAMarkerAndAgainAfterAContinue) {
    Build();
    At(0, 1, 0, 1);
    EXPECT_FALSE(Shown(Die()->btnContinue)) << "no marker touched yet";
    EXPECT_EQ(gm->cameraBlender->defaultBlendTime, 0.0f) << "camera switches cut from now on";
    // Leaves the lose panel first, so that the next death opens it again and decides afresh
    // whether to offer the continue.
    Open(&UiManager::panelGamePlay);
    TouchMarker();
    PanelLose* lose = Die();
    ASSERT_TRUE(Shown(lose->btnContinue));

    adSdk->rewardedReady = false;
    lose->EventContinue();
    // 3.2 s is longer than a full wipe, so a switch that was merely late would be noticed.
    Run(3.2f);
    EXPECT_TRUE(Shown(&UiManager::panelLose)) << "no video: the panel stays";
    EXPECT_FALSE(gm->isContinueGame);

    // The map copy is remembered by identity: a continue has to keep this very object, whereas a
    // replay makes a new one.
    Object* map = MapCopy();
    adSdk->rewardedReady = true;
    lose->EventContinue();
    // The continue is granted by the earned reward, not by the press. The panel then changes
    // through the wipe.
    EarnReward();
    EXPECT_TRUE(gm->isContinueGame);
    Run(3.2f);
    EXPECT_TRUE(Shown(&UiManager::panelGamePlay));
    EXPECT_EQ(MapCopy(), map) << "the map is not reloaded";
    EXPECT_TRUE(gm->pointNear) << "the marker is kept";
    EXPECT_TRUE(Shown(Die()->btnContinue)) << "a second death offers the continue again";
}

TEST_F(ResultsLoseTest, ReplayBehindTheFrontierReloadsTheStageAndStoresNothing) {
    Build();
    // The player replays stage 1 of map 0 while the frontier is at stage 1 of map 1.
    At(0, 1, 1, 1);
    TouchMarker();
    Object* map = MapCopy();
    int clicks = Clicks();
    Die()->EventReplay();  // no interstitial is ready: the replay goes on all the same
    // At 1.1 s the screen is covered and the new map copy is in place; the panel itself shows
    // after another 2.1 s.
    Run(1.1f);
    EXPECT_NE(MapCopy(), map);
    EXPECT_EQ(gm->indexMapNow, 0);
    EXPECT_EQ(gm->indexCheckPointNow, 1);
    EXPECT_FALSE(gm->pointNear);
    Run(2.1f);
    EXPECT_TRUE(Shown(&UiManager::panelGamePlay));
    // -1 means that nothing was written. The progress in memory is checked as well, since it could
    // change without being stored.
    EXPECT_EQ(Stored("MapPlayer"), -1);
    EXPECT_EQ(Stored("CheckPointPlayer"), -1);
    EXPECT_EQ(InfoPlayer::MapPlayer, 1);
    EXPECT_EQ(InfoPlayer::CheckPointPlayer, 1);
    EXPECT_EQ(Clicks() - clicks, 1);
    EXPECT_FALSE(Shown(Die()->btnContinue)) << "the reload removed the marker";
}

TEST_F(ResultsLoseTest, HomeReloadsTheStageBehindTheWipeAndShowsHome) {
    Build();
    At(1, 0, 1, 0);
    Object* map = MapCopy();
    int clicks = Clicks();
    Die()->EventHome();
    // Home counts two clicks where the replay above counts one.
    EXPECT_EQ(Clicks() - clicks, 2);
    Run(1.1f);
    EXPECT_NE(MapCopy(), map);
    EXPECT_EQ(gm->indexMapNow, 1);
    Run(2.1f);
    EXPECT_TRUE(Shown(&UiManager::panelHome));
    EXPECT_FALSE(Shown(&UiManager::panelGamePlay));
}

// The skip rule; maps of 4 and 3 checkpoints, so their last stages are 2 and 1.
struct SkipRow {
    const char* name;
    // The stage being played, then the furthest one reached. Progress may move only when the two
    // are equal.
    int map, stage, frontierMap, frontierStage;
    // Where the skip must lead: the next stage, or stage 0 of the next map after a last stage.
    int endMap, endStage;
    int storedMap, storedStage;  // -1: not stored
};

TEST_F(ResultsLoseTest, SkipRule) {
    // From (0, 2), the last stage of map 0, the skip leads to (1, 0) and stores both numbers. From
    // (0, 1) it leads to (0, 2) and stores the stage alone, as the map stays the same. Behind the
    // frontier the player moves on but nothing is stored.
    const SkipRow rows[] = {
        {"last stage at the frontier", 0, 2, 0, 2, 1, 0, 1, 0},
        {"last stage behind the frontier", 0, 2, 1, 1, 1, 0, -1, -1},
        {"inner stage at the frontier", 0, 1, 0, 1, 0, 2, -1, 2},
        {"inner stage behind the frontier", 0, 0, 0, 2, 0, 1, -1, -1},
    };
    for (const SkipRow& r : rows) {
        SCOPED_TRACE(r.name);
        // Progress written by one row would spoil the next: the third row stores stage 2, and the
        // fourth expects nothing stored.
        FreshEngine();
        Build();
        At(r.map, r.stage, r.frontierMap, r.frontierStage);
        PanelLose* lose = Die();
        ASSERT_TRUE(Shown(lose->btnSkip));
        adSdk->rewardedReady = false;
        lose->EventSkip();
        Run(3.2f);
        EXPECT_TRUE(Shown(&UiManager::panelLose)) << "no video: nothing happens";

        // A marker is set on purpose, to show at the end of the row that the skip's reload drops
        // it.
        TouchMarker();
        Object* map = MapCopy();
        adSdk->rewardedReady = true;
        lose->EventSkip();
        EarnReward();
        Run(1.1f);
        EXPECT_EQ(gm->indexMapNow, r.endMap);
        EXPECT_EQ(gm->indexCheckPointNow, r.endStage);
        EXPECT_NE(MapCopy(), map);
        EXPECT_EQ(Stored("MapPlayer"), r.storedMap);
        EXPECT_EQ(Stored("CheckPointPlayer"), r.storedStage);
        // Where nothing is stored, the progress in memory must still be the frontier the row began
        // with. A stored 0 is a real value, hence the comparison with >= 0.
        EXPECT_EQ(InfoPlayer::MapPlayer, r.storedMap >= 0 ? r.storedMap : r.frontierMap);
        EXPECT_EQ(InfoPlayer::CheckPointPlayer,
                  r.storedStage >= 0 ? r.storedStage : r.frontierStage);
        EXPECT_FALSE(gm->isPointLast || gm->isEndGame) << "a skip is no win";
        Run(2.1f);
        EXPECT_TRUE(Shown(&UiManager::panelGamePlay));
        EXPECT_FALSE(Shown(Die()->btnContinue)) << "the reload removed the marker";
    }
}

TEST_F(ResultsLoseTest, NoSkipOnTheLastStageOfTheLastMap) {
    Build();
    // Map 1 has three checkpoints, so stage 1 is its last, and there is no later map to go to.
    At(1, 1, 1, 1);
    PanelLose* lose = Die();
    EXPECT_FALSE(Shown(lose->btnSkip));
    adSdk->rewardedReady = true;
    lose->EventSkip();  // reached some other way: still nothing, not even a video
    // The rewarded video is ready here, so a count of zero shows that the handler stops before
    // asking for it.
    EXPECT_EQ(adSdk->Count("ShowRewardedAd"), 0);
    Run(3.2f);
    EXPECT_EQ(gm->indexMapNow, 1);
    EXPECT_EQ(Stored("MapPlayer"), -1);
    EXPECT_TRUE(Shown(&UiManager::panelLose));
    // One stage earlier the skip is there again.
    Open(&UiManager::panelGamePlay);
    At(1, 0, 1, 1);
    EXPECT_TRUE(Shown(Die()->btnSkip));
}

TEST_F(ResultsLoseTest, EndOfGameButtonIsHiddenAtOpeningThenPopsUp) {
    Build();
    Object* panel = ui->PanelEndGame.Get();
    PanelEndGame* end = panel->GetComponent<PanelEndGame>();
    end->btnReplay->SetActive(true);  // as left by an earlier opening
    Open(&UiManager::PanelEndGame);
    EXPECT_FALSE(Shown(end->btnReplay));
    // The times come from the panel's own fields, so changing the delay or duration does not break
    // the test.
    Run(end->revealDelay - 0.1f);
    EXPECT_FALSE(Shown(end->btnReplay));
    Run(0.2f);
    EXPECT_TRUE(Shown(end->btnReplay));
    Run(end->revealDuration);
    EXPECT_NEAR(end->btnReplay->LocalScale().x, 1.0f, 1e-4);

    // Closed before the reveal: it stays hidden.
    Open(&UiManager::panelHome);
    Open(&UiManager::PanelEndGame);
    // Closing before the delay is over must cancel the reveal, not just postpone it.
    Open(&UiManager::panelHome);
    Run(end->revealDelay + 0.5f);
    // Reads the button's own flag, as the panel around it is closed and would hide the button in
    // any case.
    EXPECT_FALSE(end->btnReplay->ActiveSelf());

    Open(&UiManager::PanelEndGame);
    // Pressed before the button has appeared. The handler leads to the level selection, not
    // straight into a stage.
    end->EventReplay();
    EXPECT_TRUE(Shown(&UiManager::PanelSelectLevel));
    EXPECT_FALSE(Shown(&UiManager::PanelEndGame));
}

TEST_F(ResultsLoseTest, TheCardAnswersOneChoice) {
    struct Row {
        const char* name;
        // The handlers in the order they are pressed. The first press decides the outcome and the
        // later ones must have no effect.
        std::vector<void (PanelLose::*)()> presses;
        bool continueEarned;  // the first press is a continue whose video is earned
        int interstitials;
        const char* shownAfter;
    };
    const Row rows[] = {
        {"replay three times",
         {&PanelLose::EventReplay, &PanelLose::EventReplay, &PanelLose::EventReplay},
         false,
         1,
         "panelGamePlay"},
        {"home then replay",
         {&PanelLose::EventHome, &PanelLose::EventReplay},
         false,
         1,
         "panelHome"},
        {"continue then replay",
         {&PanelLose::EventContinue, &PanelLose::EventReplay},
         true,
         0,
         "panelGamePlay"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FreshEngine();
        Build();
        At(0, 1, 0, 1);
        Open(&UiManager::panelGamePlay);
        TouchMarker();
        PanelLose* lose = Die();
        Object* map = MapCopy();
        // Counted after the death, so a request made while the panel was opening is not charged to
        // the presses.
        const int requests = adSdk->Count("LoadInterstitial");
        adSdk->rewardedReady = r.continueEarned;
        for (size_t i = 0; i < r.presses.size(); ++i) {
            (lose->*r.presses[i])();
            // The reward arrives between the continue and the replay press, so the second press
            // meets a choice already granted.
            if (i == 0 && r.continueEarned) EarnReward();
            // A few frames pass between presses, and the long run comes only after the last one.
            // The later presses thus arrive while the first choice is still being carried out.
            Frames(5);
        }
        EXPECT_EQ(adSdk->Count("LoadInterstitial") - requests, r.interstitials);
        Run(3.2f);
        EXPECT_TRUE(Shown(std::string(r.shownAfter) == "panelHome" ? &UiManager::panelHome
                                                                   : &UiManager::panelGamePlay));
        // Compares two truths: the map must be the same object after a continue and a different
        // one after a replay or home.
        EXPECT_EQ(MapCopy() == map, r.continueEarned) << "a continue keeps the map";
    }
}

}  // namespace
}  // namespace hs::game
