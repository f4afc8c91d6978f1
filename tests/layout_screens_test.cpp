// Every screen of the game scene laid out at the shapes players have: a 4:3 tablet, 16:9, a
// 19.5:9 and a 21:9 phone in landscape, and a phone held upright. Each screen is opened as a
// player would reach it, then checked at every shape by the layout checker.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/input/input.h"
#include "engine/platform/house_ad_overlays.h"
#include "engine/platform/local_ad_network.h"
#include "engine/platform/pause.h"
#include "engine/render/render_components.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout_check.h"
#include "engine/ui/ui_system.h"
#include "game/flow/data_game.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/level/number_password.h"
#include "game/level/password_manager.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "game/screens/item_shop.h"
#include "game/screens/panel_keypad.h"
#include "game/screens/panel_lose.h"
#include "game/screens/panel_win.h"
#include "support/game_fixture.h"
#include "support/text_measure.h"

namespace hs::test {
namespace {

struct Shape {
    glm::vec2 size;
    UiInsets insets{};
};
// The 19.5:9 phone also with its notch on the left and rounded corners on the right.
const Shape kShapes[] = {{{1280, 960}},  {{1920, 1080}},
                         {{2340, 1080}}, {{2340, 1080}, {.left = 110, .right = 40, .bottom = 30}},
                         {{2560, 1080}}, {{1080, 1920}, {.top = 90, .bottom = 40}}};

class LayoutScreens : public GameFixture {
protected:
    LayoutScreens() {
        LoadScene("GameScene");
        ui = engine->GetService<UiSystem>();
        ads = dynamic_cast<LocalAdNetwork*>(engine->GetService<AdSdk>());
        // The ads service lives in the loading scene, which this test skips: show the banner as
        // it would, at the top.
        if (ads) {
            ads->ConsoleCommand("fill on");
            ads->CreateBanner("layout-banner", BannerPosition::TopCenter);
            ads->ShowBanner("layout-banner");
        }
        Run(1.0f);
    }

    // Taps a control the way a player does, at the reference screen.
    void Press(const std::string& method) {
        UiControlLookup found = ui->FindControl(method);
        ASSERT_TRUE(found.control) << method << ": " << found.error;
        ui->ProcessInput({.position = found.screenCenter, .down = true, .wentDown = true});
        Frames(1);
        ui->ProcessInput({.position = found.screenCenter, .down = false, .wentUp = true});
        Frames(1);
    }

    // Checks the screen as it is now at every shape; problems are kept with where they were.
    void CheckAllShapes(const std::string& screen) {
        for (const Shape& shape : kShapes) {
            ui->SetScreenSize(shape.size);
            ui->SetSafeInsets(shape.insets);
            Frames(2);  // layouts that follow the screen settle in LateUpdate
            for (const LayoutProblem& p : CheckLayout(*ui, {.measure = FontMeasure()}))
                problems.push_back(fmt::format("{:.0f}x{:.0f}{} {}: {}", shape.size.x, shape.size.y,
                                               shape.insets == UiInsets{} ? "" : " notched", screen,
                                               Describe(p)));
        }
        ui->SetScreenSize({1920, 1080});
        ui->SetSafeInsets({});
        Frames(1);
        checked.push_back(screen);
    }

    game::UiManager& Panels() { return *game::UiManager::instance.Get(); }

    // Moves the map's keypad door so its keypad stands at the character (or far from it).
    game::PasswordManager* BringKeypad(bool near) {
        game::PasswordManager* door = game::PasswordManager::instance.Get();
        auto* character = game::ControlerPlayer::instance->characterManager.Get();
        if (!door || !character) return nullptr;
        glm::vec3 centre(0.0f);
        auto keys = door->GetObject().GetComponentsInChildren<game::NumberPassword>();
        for (auto* key : keys) centre += key->GetObject().Position();
        centre /= float(keys.size());
        glm::vec3 target = character->GetObject().Position() + glm::vec3(0, 0, near ? 1.5f : 30.0f);
        door->GetObject().SetPosition(door->GetObject().Position() + target - centre);
        return door;
    }

    void ShowRewardedAd(bool interstitial) {
        ASSERT_TRUE(ads);
        ads->ConsoleCommand("fill on");
        if (interstitial)
            ads->LoadInterstitial("layout-check");
        else
            ads->LoadRewardedAd("layout-check");
        Run(2.0f);
        if (interstitial)
            ads->ShowInterstitial("layout-check");
        else
            ads->ShowRewardedAd("layout-check");
        Run(0.5f);
    }

    std::string Report() const {
        std::string out =
            fmt::format("{} problems on {} screens:\n", problems.size(), checked.size());
        for (const std::string& p : problems) out += "  " + p + "\n";
        return out;
    }

    UiSystem* ui = nullptr;
    LocalAdNetwork* ads = nullptr;
    std::vector<std::string> problems;
    std::vector<std::string> checked;
};

TEST_F(LayoutScreens, EveryScreenFitsEveryShape) {
    // The banner keeps its line until its creative changes: try each line on the home screen.
    Text* banner = engine->FindAll<HouseAdScreen>()
                       .front()
                       ->GetObject()
                       .Find("BannerArea/Banner/Text")
                       ->GetComponent<Text>();
    for (int i = 0; i < 10 && !banner->GetObject().ActiveInHierarchy(); ++i) Run(0.5f);  // loading
    ASSERT_TRUE(banner->GetObject().ActiveInHierarchy()) << "the banner shows on the home screen";
    const std::string shown = banner->text;
    for (const std::string& line : HouseAdTitles()) {
        banner->text = HouseAdBannerText(line);
        CheckAllShapes("home, banner: " + line);
    }
    banner->text = shown;

    Panels().OpenSetting();
    Run(1.0f);
    CheckAllShapes("settings");
    Panels().popupSetting->SetActive(false);

    Press("PanelHome.OpenShop");
    Run(1.0f);
    CheckAllShapes("shop");
    Panels().LoadPanel(Panels().panelHome);

    Press("PanelHome.OpenSpin");
    Run(1.0f);
    CheckAllShapes("spin");
    Panels().LoadPanel(Panels().panelHome);

    // Every stage reached: the selection fills several pages.
    game::InfoPlayer::MapPlayer = 99;
    Press("PanelHome.OpenSelectLevel");
    Run(1.0f);
    CheckAllShapes("levels, first page");
    ui->ProcessInput({.position = {1300, 540}, .down = true, .wentDown = true});
    for (int i = 1; i <= 10; ++i) {
        Frames(1);
        ui->ProcessInput({.position = {1300.0f - 60.0f * float(i), 540}, .down = true});
    }
    ui->ProcessInput({.position = {700, 540}, .down = false, .wentUp = true});
    Run(1.5f);
    CheckAllShapes("levels, second page");
    Panels().LoadPanel(Panels().panelHome);

    Press("PanelHome.TapToPlay");
    Run(0.8f);
    CheckAllShapes("HUD with the mission briefing");
    Run(4.0f);
    CheckAllShapes("HUD, third person");
    Press("PanelGamePlay.EventChangeCamera");
    Run(2.0f);
    CheckAllShapes("HUD, first person");
    Press("PanelGamePlay.EventChangeCamera");
    Run(1.0f);

    PauseService* pause = engine->GetService<PauseService>();
    ASSERT_TRUE(pause && pause->Pause());
    Run(0.5f);
    CheckAllShapes("pause card");
    Panels().OpenSetting();
    Run(1.0f);
    CheckAllShapes("settings over the pause card");
    Panels().popupSetting->SetActive(false);
    pause->Resume();
    ASSERT_TRUE(BringKeypad(true));
    Run(0.2f);
    CheckAllShapes("HUD at a keypad");
    BringKeypad(false);
    Run(0.2f);

    for (bool mapWin : {false, true}) {
        Object* card = (mapWin ? Panels().panelWin : Panels().panelWinCheckPoint).Get();
        Panels().LoadPanel(card);
        Run(5.0f);
        std::string name = mapWin ? "map win card" : "stage win card";
        CheckAllShapes(name);
        auto* win = card->GetComponent<game::PanelWin>();
        if (Object* popup = win->popupRewardProcess.Get()) {
            popup->SetActive(true);
            Run(1.0f);
            CheckAllShapes(name + " with the skin popup");
            popup->SetActive(false);
        }
        // After the video: the longest sum the count-up shows, and the video row folded away.
        win->txtCoinPlus->text = "+200 x5 = 1000";
        win->rowRewardX2->SetActive(false);
        Run(0.5f);
        CheckAllShapes(name + " after the video");
        win->rowRewardX2->SetActive(true);
    }

    Panels().LoadPanel(Panels().panelLose);
    Run(3.0f);
    auto* lose = Panels().panelLose->GetComponent<game::PanelLose>();
    for (int combo = 0; combo < 4; ++combo) {
        lose->btnContinue->SetActive(combo & 1);
        lose->btnSkip->SetActive(combo & 2);
        Run(0.5f);
        CheckAllShapes(
            fmt::format("lose card{}{}", combo & 1 ? ", continue" : "", combo & 2 ? ", skip" : ""));
    }

    Panels().LoadPanel(Panels().PanelEndGame);
    Run(5.0f);
    CheckAllShapes("end of the game");

    // Creatives take turns with the sales lines: show videos until each line has been checked.
    std::set<std::string> lines;
    for (int i = 0; i < 12 && lines.size() < HouseAdTitles().size(); ++i) {
        ShowRewardedAd(false);
        Object* card =
            engine->FindAll<HouseAdScreen>().front()->GetObject().Find("Fullscreen/Card");
        std::string line = card->Find("Title")->GetComponent<Text>()->text;
        if (lines.insert(line).second) CheckAllShapes("rewarded video: " + line);
        ads->PressClose();
        Run(1.0f);
    }
    EXPECT_EQ(lines.size(), HouseAdTitles().size());
    Run(1.0f);
    ShowRewardedAd(true);
    CheckAllShapes("interstitial, counting down");
    Run(8.0f);
    CheckAllShapes("interstitial, closable");

    EXPECT_TRUE(problems.empty()) << Report();
}

// At a keypad door the keys show on the screen, at least 95 pixels (about 9 mm on a phone) at
// 720p, type the code as the keypad in the world does, and go when the door opens or the
// character walks away.
TEST_F(LayoutScreens, AtAKeypadItsKeysShowLargeAndTypeTheCode) {
    Press("PanelHome.TapToPlay");
    Run(3.5f);
    auto* panel =
        engine->ActiveScene().Find("Canvas/panelGamePlay")->GetComponent<game::PanelKeypad>();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->Shown()) << "no keypad near the start";
    game::PasswordManager* door = BringKeypad(true);
    ASSERT_TRUE(door);
    Run(0.2f);
    ASSERT_TRUE(panel->Shown());
    ui->SetScreenSize({1280, 720});
    Frames(1);
    const std::string code = door->txtPasswordHide->text;
    ASSERT_EQ(code.size(), 4u);
    for (std::string key : {std::string(1, code[0]), std::string(1, code[1]),
                            std::string(1, code[2]), std::string(1, code[3]), std::string("OK")}) {
        Object* button = panel->pad->Find("Key" + key);
        ASSERT_TRUE(button) << key;
        UiRect r = button->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_GE(std::min(r.width, r.height), 95.0f) << key;
        ui->ProcessInput({.position = r.Center(), .down = true, .wentDown = true});
        Frames(1);
        ui->ProcessInput({.position = r.Center(), .down = false, .wentUp = true});
        Frames(1);
    }
    EXPECT_TRUE(door->aniDoor->GetBool("OpenDoor")) << "typed " << door->passwordInputPlayer;
    Frames(1);
    EXPECT_FALSE(panel->Shown()) << "the open door needs no keys";
    door->ResetDoor();
    Frames(1);
    EXPECT_TRUE(panel->Shown());
    BringKeypad(false);
    Frames(1);
    EXPECT_FALSE(panel->Shown()) << "walked away";
}

// The shop's last card lies below the list's visible part on a 16:9 screen; each way of
// scrolling brings it up so it can be bought, and reopening the shop starts at the top again.
TEST_F(LayoutScreens, EveryShopCardCanBeScrolledToAndBought) {
    // The window and the console install the input service; here the test does.
    Input& input = engine->GetService<Input>() ? *engine->GetService<Input>()
                                               : engine->SetService(std::make_unique<Input>());
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"drag",
         [&] {
             for (int swipe = 0; swipe < 3; ++swipe) {  // a long list takes a few swipes
                 ui->ProcessInput({.position = {960, 800}, .down = true, .wentDown = true});
                 for (int i = 1; i <= 20; ++i) {
                     Frames(1);
                     ui->ProcessInput({.position = {960, 800.0f - 35.0f * float(i)}, .down = true});
                 }
                 ui->ProcessInput({.position = {960, 100}, .down = false, .wentUp = true});
                 Frames(2);
             }
         }},
        {"wheel",
         [&] {
             input.AddWheel(-20.0f);  // towards the player: further down the list
             Frames(2);
             input.BeginFrame();
         }},
        {"pad",
         [&] {
             input.SetPadButton(PadButton::DpadDown, true);
             Run(1.5f);
             input.SetPadButton(PadButton::DpadDown, false);
         }},
    };
    game::InfoPlayer::CoinPlayer = 10000;
    for (const auto& [name, scroll] : ways) {
        SCOPED_TRACE(name);
        Press("PanelHome.OpenShop");
        Run(0.5f);
        Object* content = engine->ActiveScene().Find("Canvas/panelShop/Cards/Content");
        ASSERT_TRUE(content);
        const size_t skins = game::GameManager::instance->dataGame->dataSkinCharacters.size();
        ASSERT_GE(skins, 7u);
        ASSERT_EQ(content->ChildCount(), skins);
        Object* last = content->Child(skins - 1);
        Object* buy = last->Find("Buy/Coin");
        ASSERT_TRUE(buy);
        auto reach = [&] {
            return ui->TestPoint(buy->GetComponent<RectTransform>()->ScreenCenter()).pressTarget ==
                   buy;
        };
        EXPECT_FALSE(reach()) << "the last card shows before scrolling";
        // A long list takes a few strokes, as on a phone.
        for (int i = 0; i < 4 && !reach(); ++i) scroll();
        EXPECT_TRUE(reach()) << "the last card cannot be reached";
        if (std::string(name) == "pad") {
            glm::vec2 at = buy->GetComponent<RectTransform>()->ScreenCenter();
            ui->ProcessInput({.position = at, .down = true, .wentDown = true});
            Frames(1);
            ui->ProcessInput({.position = at, .down = false, .wentUp = true});
            Frames(1);
            EXPECT_TRUE(last->GetComponent<game::ItemShop>()->isOpen);
        }
        Press("ShopManager.EventClose");
        Run(0.5f);
    }
}

}  // namespace
}  // namespace hs::test
