// Panel switching and the loading screen.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/ui/graphics.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/services/audio_manager.h"
#include "support/game_fixture.h"

namespace hs::game {
namespace {

// Counts a panel's own show and hide steps.
class PanelRecorder : public Component {
    HS_COMPONENT(PanelRecorder)
public:
    // The counts start before the test body, so whatever the fixture's own setup triggers is
    // already in them. A test compares with values read just before its step, not with zero.
    int shown = 0;
    int hidden = 0;
    void OnEnable() override { ++shown; }
    void OnDisable() override { ++hidden; }
};

class FlowPanels : public test::GameFixture {
protected:
    FlowPanels() {
        InfoPlayer::Load(Store());
        // The std::ref wrappers make each assignment to p write the fixture's own member; a plain
        // list of pointers would hold copies.
        for (Object*& p : {std::ref(home), std::ref(gamePlay), std::ref(shop), std::ref(lose),
                           std::ref(popup)}) {
            p = engine->CreateObject("panel");
            p->AddComponent<PanelRecorder>();
            p->SetActive(false);
        }
        gamePlay->SetActive(true);  // authored shown: the first switch must hide it
        Object* o = engine->CreateObject("UiManager");
        // The object stays inactive until all five slots are filled, so UiManager never becomes
        // active with empty ones.
        o->SetActive(false);
        ui = o->AddComponent<UiManager>();
        ui->panelHome = home;
        ui->panelGamePlay = gamePlay;
        ui->panelShop = shop;
        ui->panelLose = lose;
        ui->popupSetting = popup;
        o->SetActive(true);
    }

    // The lookup is dereferenced unchecked, so p must be a live panel that was given a recorder
    // above.
    static const PanelRecorder& Rec(Object* p) { return *p->GetComponent<PanelRecorder>(); }

    Object* home = nullptr;
    Object* gamePlay = nullptr;
    Object* shop = nullptr;
    Object* lose = nullptr;
    Object* popup = nullptr;
    UiManager* ui = nullptr;
};

TEST_F(FlowPanels, OnePanelAtATimeStartingFromTheHud) {
    ui->LoadPanel(home);
    EXPECT_TRUE(home->ActiveSelf());
    EXPECT_FALSE(gamePlay->ActiveSelf());
    ui->LoadPanel(shop);
    EXPECT_FALSE(home->ActiveSelf());
    EXPECT_TRUE(shop->ActiveSelf());
    // false selects the lose panel, and it must obey the same one-at-a-time rule as LoadPanel by
    // hiding the shop.
    ui->ShowWinLose(false);
    EXPECT_FALSE(shop->ActiveSelf());
    EXPECT_TRUE(lose->ActiveSelf());
}

TEST_F(FlowPanels, ReloadingTheCurrentPanelRunsItsHideAndShowSteps) {
    ui->LoadPanel(home);
    // ActiveSelf is true whether the reload ran or was ignored, so only the counts tell. They are
    // read after the first load to leave its own show step out of the difference.
    int shown = Rec(home).shown, hidden = Rec(home).hidden;
    ui->LoadPanel(home);
    EXPECT_TRUE(home->ActiveSelf());
    EXPECT_EQ(Rec(home).shown, shown + 1);
    EXPECT_EQ(Rec(home).hidden, hidden + 1);
}

TEST_F(FlowPanels, NoPanelHidesTheCurrentAndALaterSwitchShowsAgain) {
    ui->LoadPanel(home);
    // Null is a valid target meaning no panel at all: home is hidden and the HUD does not come
    // back in its place.
    ui->LoadPanel(nullptr);
    EXPECT_FALSE(home->ActiveSelf());
    EXPECT_FALSE(gamePlay->ActiveSelf());
    ui->LoadPanel(home);
    EXPECT_TRUE(home->ActiveSelf());
}

TEST_F(FlowPanels, DestroyedPanelsAreSkippedAsTargetAndAsCurrent) {
    ui->LoadPanel(home);
    engine->Destroy(shop);
    Frames(1);
    ui->LoadPanel(ui->panelShop);  // the slot now names a destroyed panel
    EXPECT_FALSE(home->ActiveSelf()) << "the current panel is still hidden";
    ui->LoadPanel(home);
    EXPECT_TRUE(home->ActiveSelf());

    ui->LoadPanel(lose);
    // Here the destroyed panel is the current one, so the next switch has nothing to hide and must
    // still show its target.
    engine->Destroy(lose);
    Frames(1);
    ui->LoadPanel(home);  // the current panel is gone
    EXPECT_TRUE(home->ActiveSelf());
}

TEST_F(FlowPanels, SettingsOpenOverTheCurrentPanelWithAClick) {
    ui->LoadPanel(gamePlay);
    ui->OpenSetting();
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_TRUE(gamePlay->ActiveSelf()) << "the HUD stays shown and current";
    popup->SetActive(false);  // the popup closes itself
    // Hiding the HUD on this switch proves that the popup never replaced it as the current panel.
    ui->LoadPanel(home);
    EXPECT_FALSE(gamePlay->ActiveSelf());
}

class FlowScreens : public test::GameFixture {};

TEST_F(FlowScreens, ClickOfTheSettingsButtonGoesThroughTheSoundPlayer) {
    LoadScene("GameScene");
    Frames(1);
    // The field is static and may keep another test's value; 0 is the first-launch value, with
    // which the click is expected to be heard.
    InfoPlayer::SettingSound = 0;
    UiManager::instance->OpenSetting();
    Frames(1);
    auto clips = PlayedClips();
    // An assertion that stops the test, because back() on an empty list is undefined.
    ASSERT_FALSE(clips.empty());
    EXPECT_EQ(clips.back(), "audioClipClick");
    EXPECT_TRUE(UiManager::instance->popupSetting->ActiveSelf());
}

TEST_F(FlowScreens, LoadingScreenHoldsForTheThreeSecondFill) {
    LoadScene("Loading");
    Image* bar = nullptr;
    for (Image* image : engine->FindAll<Image>())
        if (image->GetObject().name == "Fill") bar = image;
    ASSERT_NE(bar, nullptr);
    Frames(1);  // starts the background read
    // Let the read finish first, so only the held activation can keep the loading screen up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Run(1.5f);
    EXPECT_EQ(engine->ActiveScene().Name(), "Loading")
        << "the game scene is ready long before this";
    // Halfway through the 3 s fill a linear bar would stand near 0.5; the wide bounds avoid
    // pinning the exact curve.
    EXPECT_GT(bar->fillAmount, 0.3f);
    EXPECT_LT(bar->fillAmount, 1.0f);
    // This brings the total to about 2.9 s, just short of the full bar, so the loading screen must
    // still be up.
    Run(1.4f);
    EXPECT_EQ(engine->ActiveScene().Name(), "Loading");
    // The fill completes at 3 s; the scene swaps as soon as its background read is done.
    for (int i = 0; i < 600 && engine->ActiveScene().Name() != "GameScene"; ++i) {
        // The fill follows game time but the read needs real time, so each pass gives a little of
        // both. The limit of 600 passes turns a swap that never comes into a failed check instead
        // of a hang.
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(engine->ActiveScene().Name(), "GameScene");
    EXPECT_GE(engine->Time(), 3.0 - 1e-3);
    EXPECT_TRUE(UiManager::instance);
}

}  // namespace
}  // namespace hs::game
