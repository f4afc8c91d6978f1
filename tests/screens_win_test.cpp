// The win screen: the skin-progress bar across wins, its target choice and popup, the
// multiplier arrow, and where each button leads once the coins have landed.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/animator.h"
#include "support/results_fixture.h"

namespace hs::game {
namespace {

using PanelSlot = Ref<Object> UiManager::*;

// Each test plays wins by opening panels through the UiManager slots and stepping frames, then
// compares what the panel shows with what the store and InfoPlayer hold. The two can differ while
// the count runs, so the moment at which a test reads them matters.
class ResultsWinTest : public test::ResultsFixture {
protected:
    // Takes a pointer to member so that one helper serves both win panels. The component is looked
    // up again on each call and is not checked, so the slot must hold a panel that carries a
    // PanelWin.
    PanelWin* Win(PanelSlot which = &UiManager::panelWinCheckPoint) {
        return (ui->*which)->GetComponent<PanelWin>();
    }
    // One won stage: the panel opens and its count runs to the end.
    PanelWin* WinOnce(PanelSlot which = &UiManager::panelWinCheckPoint) {
        // Home is opened in between so that repeated calls give separate openings of the win
        // panel, each of which counts as one more win.
        Open(&UiManager::panelHome);
        Open(which);
        // The count moves a point a frame, so the frames needed follow from the step: 20 points
        // run 22 frames, 60 points run 62. A test that changes valueOneProcess must do so before
        // calling this, as the opening already uses it.
        Frames(int(Win(which)->valueOneProcess) + 2);
        return Win(which);
    }
    std::string Percent(PanelWin* w) { return w->txtProcess->text; }
    // True needs both buttons, so a false result also covers the state where just one of them is
    // hidden.
    bool Buttons(PanelWin* w) { return Shown(w->btnCollect) && Shown(w->btnRewardX2); }
};

TEST_F(ResultsWinTest, FifthWinFinishesTheSkinAndTheSixthStartsTheNext) {
    // Skin 0 is the one worn from the start, which leaves ids 1 to 3 as possible targets here.
    Build({.skins = 4});
    PanelWin* w = Win();
    ASSERT_EQ(w->valueOneProcess, 20.0f);
    for (int win = 1; win <= 4; ++win) {
        Open(&UiManager::panelHome);
        Open(&UiManager::panelWinCheckPoint);
        // The count rises a point a frame from the old value + 1, the target stored at once.
        EXPECT_EQ(Percent(w), std::to_string((win - 1) * 20 + 1) + "%");
        // The stored value runs ahead of the text: on the second win the text starts at 21% while
        // the store already holds 40. Leaving the panel in the middle of the count therefore loses
        // no progress.
        EXPECT_EQ(Store().GetFloat("ProcessSkin", -1), win * 20.0f);
        EXPECT_FALSE(Buttons(w));
        Frames(20);
        EXPECT_EQ(Percent(w), std::to_string(win * 20) + "%") << "win " << win;
        EXPECT_NEAR(w->imgBarProcess->fillAmount, win * 0.2f, 1e-5);
        // The blurred picture is the complement of the bar: after three wins the bar stands at 0.6
        // and the blur at 0.4.
        EXPECT_NEAR(w->imgBlurProcessSkin->fillAmount, 1 - win * 0.2f, 1e-5);
        EXPECT_TRUE(Buttons(w));
        EXPECT_FALSE(Shown(w->popupRewardProcess));
    }
    EXPECT_EQ(Stored("IdSkinProcess"), 1);
    // 80 + 20 lands on exactly 100, the value that lets the following win pick a new target.
    WinOnce();
    EXPECT_EQ(Percent(w), "100%");
    EXPECT_TRUE(Shown(w->popupRewardProcess));
    EXPECT_FALSE(Buttons(w)) << "the buttons wait for the popup";
    // The mark is already stored while the offer is open, before the player has declined or
    // claimed anything.
    EXPECT_EQ(Stored("SkinSelectedProcess1"), 1);
    w->NoThankRewardSkin();
    EXPECT_TRUE(Buttons(w));

    // The panels are opened by hand instead of through WinOnce, because the first text of the new
    // bar has to be read before any frame moves it on.
    Open(&UiManager::panelHome);
    Open(&UiManager::panelWinCheckPoint);
    EXPECT_EQ(InfoPlayer::IdSkinProcess, 2);
    EXPECT_EQ(Percent(w), "1%");
    Frames(20);
    EXPECT_EQ(Percent(w), "20%");
    EXPECT_EQ(Store().GetFloat("ProcessSkin", -1), 20.0f);
}

TEST_F(ResultsWinTest, DecliningEverySkinClearsTheMarksAndOffersTheFirstAgain) {
    Build({.skins = 3});
    // One win takes the bar from 0 to exactly 100, so each win makes an offer and the next one
    // chooses again. With three skins the candidates are 1 and 2.
    Win()->valueOneProcess = 100;  // every win finishes a skin
    WinOnce()->NoThankRewardSkin();
    EXPECT_EQ(InfoPlayer::IdSkinProcess, 1);
    WinOnce()->NoThankRewardSkin();
    EXPECT_EQ(InfoPlayer::IdSkinProcess, 2) << "the declined skin is skipped";
    EXPECT_EQ(Stored("SkinSelectedProcess1"), 1);
    EXPECT_EQ(Stored("SkinSelectedProcess2"), 1);
    // Both candidates carry a mark by now, so nothing unmarked is left to choose. The marks are
    // wiped, skin 1 is taken again and marked, and skin 2 stays at 0.
    WinOnce();
    EXPECT_EQ(InfoPlayer::IdSkinProcess, 1);
    EXPECT_EQ(Stored("SkinSelectedProcess2"), 0) << "all marks were cleared before choosing";
    EXPECT_EQ(Stored("SkinSelectedProcess1"), 1) << "and the offered one is marked again";
}

TEST_F(ResultsWinTest, ATargetBoughtMeanwhileIsReplacedFromZero) {
    Build({.skins = 4});
    WinOnce();
    ASSERT_EQ(InfoPlayer::IdSkinProcess, 1);
    // The target becomes owned with its bar at 20. The next win must drop those points with the
    // target: the new one shows 0 + 20 = 20%, where carrying them over would show 40%.
    Store().SetInt("SkinOpen1", 1);  // bought in the shop
    WinOnce();
    EXPECT_EQ(InfoPlayer::IdSkinProcess, 2);
    EXPECT_EQ(Stored("IdSkinProcess"), 2);
    EXPECT_EQ(Percent(Win()), "20%");
}

TEST_F(ResultsWinTest, ABarAbove100OffersTheSkinAgainUntilClaimed) {
    Build({.skins = 3});
    PanelWin* w = Win();
    // With 60 a win the bar goes 60, 120, 180 and so never stops on exactly 100. The popup still
    // opens from 100 upwards.
    w->valueOneProcess = 60;
    WinOnce();
    WinOnce();
    EXPECT_EQ(Percent(w), "120%");
    ASSERT_TRUE(Shown(w->popupRewardProcess));
    w->NoThankRewardSkin();
    // 120 is not exactly 100: the same target counts on and is offered again.
    WinOnce();
    EXPECT_EQ(InfoPlayer::IdSkinProcess, 1);
    EXPECT_EQ(Percent(w), "180%");
    ASSERT_TRUE(Shown(w->popupRewardProcess));

    adSdk->rewardedReady = false;
    w->ClaimRewardSkin();  // no video: the popup stays
    EXPECT_TRUE(Shown(w->popupRewardProcess));
    adSdk->rewardedReady = true;
    w->ClaimRewardSkin();
    // The claim takes effect with the earned reward, not with the press, so the unlock is read
    // after this call.
    EarnReward();
    EXPECT_EQ(Stored("SkinOpen1"), 1);
    EXPECT_FALSE(Shown(w->popupRewardProcess));
    EXPECT_TRUE(Buttons(w));
    EXPECT_EQ(InfoPlayer::SkinPlayer, 0) << "unlocked, not put on";

    // Owning the target is what ends the overshoot: the next skin starts from zero and shows 60%,
    // not 180 + 60.
    WinOnce();
    EXPECT_EQ(InfoPlayer::IdSkinProcess, 2) << "the claimed target is dropped";
    EXPECT_EQ(Percent(w), "60%");
}

TEST_F(ResultsWinTest, EverySkinOwnedHidesTheBarAndStillShowsTheButtons) {
    Build({.skins = 3});
    Store().SetInt("SkinOpen1", 1);
    Store().SetInt("SkinOpen2", 1);
    // A full step would finish any skin still on offer, so the missing popup comes from there
    // being no target and not from a bar that is too short.
    Win()->valueOneProcess = 100;
    PanelWin* w = WinOnce();
    EXPECT_FALSE(Shown(w->gojProcessSkin));
    EXPECT_TRUE(Buttons(w));
    EXPECT_FALSE(Shown(w->popupRewardProcess)) << "nothing to offer";
    EXPECT_EQ(Stored("IdSkinProcess"), 0);
}

TEST_F(ResultsWinTest, TheArrowSetsTheMultiplierAndAFailedVideoLetsItRunOn) {
    Build();
    PanelWin* w = WinOnce();
    ArrowXCoinWin* arrow = w->arrowXCoinWin.Get();
    ASSERT_TRUE(arrow && arrow->aniArrow);
    // The authored sweep reports a zone within its first frames, then changes zones.
    EXPECT_EQ(w->txtXCoin->text, std::to_string(w->reward * w->coinPlus));
    std::set<int> seen;
    // Samples the multiplier once a frame for 120 frames. The set must match exactly, so a zone
    // that is never reached fails the test just as an unexpected value does.
    for (int i = 0; i < 120; ++i, Frames(1)) seen.insert(w->reward);
    EXPECT_EQ(seen, (std::set<int>{2, 3, 5}));

    adSdk->rewardedReady = false;
    w->EventReward();
    EXPECT_EQ(arrow->aniArrow->speed, 1.0f) << "no video: the arrow runs again";
    EXPECT_TRUE(Buttons(w));
    EXPECT_EQ(InfoPlayer::CoinPlayer, 0);
}

TEST_F(ResultsWinTest, AfterTheVideoTheSumCountsUpAndTheButtonsMoveUpIntoItsRow) {
    Build();
    PanelWin* w = WinOnce();
    // The multiplier is set first and the animator then stopped, since a running arrow would soon
    // overwrite the 3 with the zone it passes.
    w->arrowXCoinWin->SetXCoin(3);
    w->arrowXCoinWin->aniArrow->speed = 0;
    Object* row = w->rowRewardX2.Get();
    ASSERT_TRUE(row);
    // The bottom row is found by its place as the second child of the same parent, so reordering
    // those children in the panel breaks this lookup.
    auto* bottom = row->Parent()->Child(1)->GetComponent<RectTransform>();
    const float rowY = row->GetComponent<RectTransform>()->anchoredPosition.y;
    const float bottomY = bottom->anchoredPosition.y;
    adSdk->rewardedReady = true;
    w->EventReward();
    EarnReward();
    // Two frames are enough for the sum to start but not to finish, so the text has its fixed
    // prefix and not yet its final 300.
    Frames(2);
    EXPECT_NE(w->txtCoinPlus->text, "+100 x3 = 300") << "counts up, not a jump";
    EXPECT_EQ(w->txtCoinPlus->text.rfind("+100 x3 = ", 0), 0u) << w->txtCoinPlus->text;
    Run(0.7f);
    EXPECT_EQ(w->txtCoinPlus->text, "+100 x3 = 300");
    EXPECT_FALSE(row->ActiveSelf());
    EXPECT_GT(bottom->anchoredPosition.y, bottomY + 100.0f) << "no hole where the row was";
    // The offset works out at 10, so the row settles 10 units above the y that the hidden row had.
    EXPECT_NEAR(bottom->anchoredPosition.y, rowY + (130 - 110) / 2.0f, 1.0f);
    Open(&UiManager::panelHome);
    Open(&UiManager::panelWinCheckPoint);
    EXPECT_TRUE(row->ActiveSelf()) << "the next win shows the row again";
    EXPECT_EQ(w->txtCoinPlus->text, "+100");
}

TEST_F(ResultsWinTest, AMultipliedPayoutSaturatesInsteadOfWrapping) {
    Build();
    PanelWin* w = WinOnce();
    // Must come before SetXCoin, whose call refreshes the button text from the current coinPlus.
    // 1000000000 x 5 is 5000000000, which does not fit a 32-bit int and has to stop at 2147483647.
    w->coinPlus = 1000000000;
    w->arrowXCoinWin->SetXCoin(5);
    w->arrowXCoinWin->aniArrow->speed = 0;
    EXPECT_EQ(w->txtXCoin->text, "2147483647");
    // Replay pays the multiplied sum without a video, so the clamp is reached here with no ad
    // involved.
    w->EventReplay();
    EXPECT_EQ(InfoPlayer::CoinPlayer, 2147483647);
}

// What each button leads to, once the coins have landed: the pay, the wipe's two steps.
struct FlowRow {
    const char* name;
    // mapWin selects panelWin instead of panelWinCheckPoint, and both values are copied to the
    // game manager before the panel opens.
    bool mapWin, endGame;
    int map, stage;  // position after the win advanced it (or not, at the end)
    int frontierMap;
    // Doubles as a key: the loop compares it with EventReplay and EventHome to derive the expected
    // map and click count.
    void (PanelWin::*press)();
    bool video;
    int multiplier;        // of coinPlus
    // Compared for rows that go through the wipe. Rows ending on PanelEndGame leave the loop body
    // before that.
    int endMap, endStage;  // position after the covered step
    // Compared as text. A name other than PanelEndGame or panelHome is taken as the play panel, so
    // a misspelling would silently test the wrong one.
    const char* shownAfter;
};

TEST_F(ResultsWinTest, ButtonFlows) {
    // Replay goes back to the stage just won: 0/2 returns to 0/1, and 1/0 crosses back to the last
    // stage of the map before, 0/2. At the end the win did not advance the position, so 1/1 stays
    // 1/1.
    const FlowRow rows[] = {
        {"collect after a stage", false, false, 0, 2, 0, &PanelWin::EventNext, false, 1, 0, 2,
         "panelGamePlay"},
        {"collect after a map", true, false, 1, 0, 1, &PanelWin::EventNext, false, 1, 1, 0,
         "panelGamePlay"},
        {"home after a stage", false, false, 0, 2, 0, &PanelWin::EventHome, false, 1, 0, 2,
         "panelHome"},
        {"video after a map", true, false, 1, 0, 1, &PanelWin::EventReward, true, 3, 1, 0,
         "panelGamePlay"},
        {"video at the end", true, true, 1, 1, 1, &PanelWin::EventReward, true, 3, 1, 1,
         "PanelEndGame"},
        {"home at the end", true, true, 1, 1, 1, &PanelWin::EventHome, false, 1, 1, 1,
         "PanelEndGame"},
        {"replay after a stage", false, false, 0, 2, 0, &PanelWin::EventReplay, false, 3, 0, 1,
         "panelGamePlay"},
        {"replay after a map", true, false, 1, 0, 1, &PanelWin::EventReplay, false, 3, 0, 2,
         "panelGamePlay"},
        {"replay at the end", true, true, 1, 1, 1, &PanelWin::EventReplay, false, 3, 1, 1,
         "panelGamePlay"},
    };
    for (const FlowRow& r : rows) {
        SCOPED_TRACE(r.name);
        // Coins, flags and panels would otherwise carry over, and the pay below is compared as a
        // total, not as a difference.
        FreshEngine();
        Build();
        At(r.map, r.stage, r.frontierMap, 0);
        gm->isPointLast = r.mapWin;
        gm->isEndGame = r.endGame;
        PanelSlot panel = r.mapWin ? &UiManager::panelWin : &UiManager::panelWinCheckPoint;
        PanelWin* w = WinOnce(panel);
        w->arrowXCoinWin->SetXCoin(3);
        w->arrowXCoinWin->aniArrow->speed = 0;  // hold the zone for the replay's late read
        // Kept to compare identity later: a rebuilt map is a different object even if it looks the
        // same.
        Object* before = MapCopy();
        int clicksBefore = Clicks();
        adSdk->rewardedReady = r.video;
        (w->*r.press)();
        if (r.video) EarnReward();
        // No frame has run since the press, so the balance is credited at once, or with the earned
        // reward, and the flying coins are display only.
        EXPECT_EQ(InfoPlayer::CoinPlayer, w->coinPlus * r.multiplier);
        if (std::string(r.shownAfter) == "PanelEndGame") {
            EXPECT_TRUE(Shown(&UiManager::PanelEndGame));
            // As long as the two steps of the wipe below together (1.1 + 2.1), so a wipe started
            // by mistake would have shown the play panel by now.
            Run(3.2f);
            EXPECT_FALSE(Shown(&UiManager::panelGamePlay)) << "no wipe at the end";
            EXPECT_EQ(MapCopy(), before);
            continue;
        }
        Run(1.1f);  // covered
        EXPECT_FALSE(Shown(panel));
        EXPECT_FALSE(gm->isEndGame) << "cleared as the panel hides";
        EXPECT_EQ(gm->indexMapNow, r.endMap);
        EXPECT_EQ(gm->indexCheckPointNow, r.endStage);
        // Two things replace the map: winning its last stage, and replaying, which has to restore
        // a stage already played.
        const bool sameMap = !r.mapWin && r.press != &PanelWin::EventReplay;
        EXPECT_EQ(MapCopy() == before, sameMap) << "a finished stage keeps the map";
        EXPECT_FALSE(gm->isPlayGame) << "the player is not steered behind the covered screen";
        Run(2.1f);  // uncovered
        const bool home = r.shownAfter == std::string("panelHome");
        EXPECT_TRUE(Shown(home ? &UiManager::panelHome : &UiManager::panelGamePlay));
        if (sameMap) {
            EXPECT_EQ(gm->isPlayGame, !home) << "play resumes as the HUD uncovers, not at home";
        }
        const int clicks = r.press == &PanelWin::EventReplay ? 0
                           : r.press == &PanelWin::EventHome ? 2
                                                             : 1;
        EXPECT_EQ(Clicks() - clicksBefore, clicks);
    }
}

// A second press between the coin flight and the wipe: the card answers the first only.
struct SecondPressRow {
    const char* name;
    void (PanelWin::*first)();
    void (PanelWin::*second)();
    bool video;         // the first press is a video that is earned
    int multiplier;     // of coinPlus, paid once
    // Measured through LoadInterstitial calls made after the panel opened. A row whose video was
    // earned expects none.
    int interstitials;  // requests made
    const char* shownAfter;
};

TEST_F(ResultsWinTest, EachCardAnswersOneChoice) {
    const SecondPressRow rows[] = {
        {"collect twice", &PanelWin::EventNext, &PanelWin::EventNext, false, 1, 1, "panelGamePlay"},
        {"video then collect", &PanelWin::EventReward, &PanelWin::EventNext, true, 3, 0,
         "panelGamePlay"},
        {"collect then video", &PanelWin::EventNext, &PanelWin::EventReward, false, 1, 1,
         "panelGamePlay"},
        {"home then collect", &PanelWin::EventHome, &PanelWin::EventNext, false, 1, 1, "panelHome"},
        {"replay then home", &PanelWin::EventReplay, &PanelWin::EventHome, false, 3, 1,
         "panelGamePlay"},
    };
    for (const SecondPressRow& r : rows) {
        SCOPED_TRACE(r.name);
        FreshEngine();
        Build();
        At(0, 2, 0, 0);
        PanelWin* w = WinOnce();
        w->arrowXCoinWin->SetXCoin(3);
        w->arrowXCoinWin->aniArrow->speed = 0;
        adSdk->rewardedReady = r.video;
        const int requests = adSdk->Count("LoadInterstitial");
        (w->*r.first)();
        if (r.video) EarnReward();
        Run(0.5f);  // the coins are in flight
        // Made ready for the second press, so that a video started by it would really show and be
        // counted instead of failing for lack of an ad.
        adSdk->rewardedReady = true;
        (w->*r.second)();
        EXPECT_EQ(adSdk->Count("ShowRewardedAd"), r.video ? 1 : 0);
        Run(1.5f);
        // Checked here after the landing and again after the wipe, because a second payment could
        // come from either step.
        EXPECT_EQ(InfoPlayer::CoinPlayer, w->coinPlus * r.multiplier);
        EXPECT_EQ(adSdk->Count("LoadInterstitial") - requests, r.interstitials);
        Run(3.5f);
        EXPECT_TRUE(Shown(std::string(r.shownAfter) == "panelHome" ? &UiManager::panelHome
                                                                   : &UiManager::panelGamePlay));
        EXPECT_EQ(InfoPlayer::CoinPlayer, w->coinPlus * r.multiplier);
    }
}

TEST_F(ResultsWinTest, HomeAndReplayWaitForTheSkinOffer) {
    Build({.skins = 3});
    At(0, 2, 0, 0);
    PanelWin* w = Win();
    w->valueOneProcess = 100;  // this win finishes the skin
    // Opened by hand because WinOnce would run the count to its end, and the first presses have to
    // fall in the middle of it.
    Open(&UiManager::panelHome);
    Open(&UiManager::panelWinCheckPoint);
    Frames(10);  // the bar is still counting
    w->EventHome();
    w->EventReplay();
    Frames(100);
    ASSERT_TRUE(Shown(w->popupRewardProcess)) << "the offer is shown";
    w->EventHome();  // the popup is still open
    // Longer than the 3.2 seconds a full wipe takes in ButtonFlows, so an accepted press would
    // have left this panel by now.
    Run(3.5f);
    EXPECT_TRUE(Shown(&UiManager::panelWinCheckPoint));
    EXPECT_TRUE(Shown(w->popupRewardProcess)) << "nothing wiped the offer away";
    EXPECT_EQ(InfoPlayer::CoinPlayer, 0);
    adSdk->rewardedReady = true;
    w->ClaimRewardSkin();
    EarnReward();
    EXPECT_EQ(Stored("SkinOpen1"), 1);
    // The same press that was refused twice works once the offer is settled, and pays coinPlus a
    // single time.
    w->EventHome();
    Run(5.0f);
    EXPECT_TRUE(Shown(&UiManager::panelHome));
    EXPECT_EQ(InfoPlayer::CoinPlayer, w->coinPlus);
}

}  // namespace
}  // namespace hs::game
