#pragma once
// The result screens in a small game: a game manager with maps and skins made here, the panel
// switcher with the real win, lose and end-of-game panels from content, the wipe, the sound
// player and the ads service on a scripted ad SDK. No character and no coin-flight effect: the
// payouts are made at once, and the resets are the player area's.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/camera/virtual_cameras.h"
#include "engine/content/assets.h"
#include "engine/content/template.h"
#include "engine/platform/reachability.h"
#include "engine/platform/social_sdk.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/screens/arrow_x_coin_win.h"
#include "game/screens/panel_end_game.h"
#include "game/screens/panel_home.h"
#include "game/screens/panel_lose.h"
#include "game/screens/panel_win.h"
#include "game/services/applovin_max_manager.h"
#include "game/services/audio_manager.h"
#include "support/fake_sdks.h"
#include "support/game_fixture.h"

namespace hs::test {

/// Maps by their checkpoint count, and the number of skins.
struct ResultsContent {
    std::vector<int> checkpoints{4, 3};
    int skins = 4;
};

class ResultsFixture : public GameFixture {
protected:
    void Build(ResultsContent content = {}) {
        using namespace game;
        InfoPlayer::MapPlayer = InfoPlayer::CheckPointPlayer = InfoPlayer::CoinPlayer = 0;
        InfoPlayer::IdSkinProcess = 0;
        InfoPlayer::ProcessSkin = 0.0f;
        InfoPlayer::SettingSound = 0;
        auto fake = std::make_unique<FakeAdSdk>();
        adSdk = fake.get();
        engine->SetService<AdSdk>(std::move(fake));
        engine->SetService<AnalyticsSdk>(std::make_unique<RecordingAnalytics>());
        engine->SetService<SocialSdk>(std::make_unique<LocalSocialSdk>());
        engine->SetService<Reachability>(std::make_unique<FixedReachability>(true));
        assets = engine->GetService<Assets>();

        auto map = std::make_shared<Template>();
        map->root = {{"name", "Map"}, {"children", {{{"name", "Marker"}}}}};
        assets->Add<Template>("test/results_map", map);
        auto data = std::make_shared<DataGame>();
        for (int n : content.checkpoints)
            data->dataMaps.push_back({.MapGame = map, .amoutCheckpoint = n});
        data->dataSkinCharacters.resize(size_t(content.skins));

        Object* root = engine->CreateUnbuiltObject("Game", nullptr);
        maps = engine->CreateObject("Maps", root);
        gm = root->AddComponent<GameManager>();
        gm->dataGame = data;
        gm->posMap = maps;
        Object* camObject = engine->CreateObject("Main Camera", root);
        gm->cameraBlender = camObject->AddComponent<CameraBrain>();
        Object* canvas = engine->CreateObject("Canvas", root);
        canvas->AddComponent<Canvas>();
        Object* overlay = engine->CreateObject("ChangeScene", canvas);
        overlay->AddComponent<RectTransform>();
        Object* shape = engine->CreateObject("Shape", overlay);
        gm->uiChangeScene = shape->AddComponent<RectTransform>();
        overlay->SetActive(false);

        audio = engine->CreateObject("AudioManager", root)->AddComponent<AudioManager>();
        audio->audioGame =
            engine->CreateObject("audioGame", &audio->GetObject())->AddComponent<AudioSource>();
        audio->audioClipClick = assets->Get<AudioClip>("audioClipClick");
        audio->audioClipPopupWin = assets->Get<AudioClip>("audioClipPopupWin");
        audio->audioClipPopupLose = assets->Get<AudioClip>("audioClipPopupLose");

        ui = engine->CreateObject("UiManager", root)->AddComponent<UiManager>();
        ui->panelHome = engine->CreateObject("panelHome", canvas);
        ui->panelHome->AddComponent<PanelHome>();  // play is off at home
        ui->panelGamePlay = engine->CreateObject("panelGamePlay", canvas);
        ui->PanelSelectLevel = engine->CreateObject("PanelSelectLevel", canvas);
        ui->panelWin = Panel("ui/panel_win", canvas);
        ui->panelWinCheckPoint = Panel("ui/panel_win_check_point", canvas);
        ui->panelLose = Panel("ui/panel_lose", canvas);
        ui->PanelEndGame = Panel("ui/panel_end_game", canvas);
        for (Object* p : {ui->panelHome.Get(), ui->panelGamePlay.Get(), ui->PanelSelectLevel.Get()})
            p->SetActive(false);

        Object* adsObject = engine->CreateObject("Ads");
        auto service = std::make_unique<ApplovinMaxManager>();
        service->rewardAdUnitId = "reward-unit";
        ads = static_cast<ApplovinMaxManager*>(adsObject->AddComponent(std::move(service)));
        engine->FinishConstruction(root);
        gm->SetEnabled(false);  // its start-up is the flow area's; the scene is what we build
        Frames(1);
    }

    /// A fresh engine with the whole game, for a table row of its own.
    void FreshEngine() {
        engine = std::make_unique<Engine>(EngineDesc{.seed = 1});
        game::InstallGame(*engine, {.synthesizeSounds = false});
    }

    /// A panel from content, built hidden so it opens only when the switcher shows it.
    Object* Panel(const std::string& name, Object* parent) {
        auto tmpl = assets->Get<Template>(name);
        EXPECT_TRUE(tmpl) << name;
        Template hidden = *tmpl;
        hidden.root.Get()["active"] = false;
        return Instantiate(*engine, hidden, parent);
    }

    /// Current stage, frontier and the win flags as the game manager leaves them.
    void At(int map, int stage, int frontierMap, int frontierStage) {
        gm->indexMapNow = map, gm->indexCheckPointNow = stage;
        game::InfoPlayer::MapPlayer = frontierMap,
        game::InfoPlayer::CheckPointPlayer = frontierStage;
        gm->LoadMap(map, stage);
        Frames(1);
    }

    void Open(Ref<Object> game::UiManager::*panel) { ui->LoadPanel(ui->*panel); }
    bool Shown(Ref<Object> game::UiManager::*panel) { return (ui->*panel)->ActiveInHierarchy(); }
    static bool Shown(const Ref<Object>& o) { return o && o->ActiveInHierarchy(); }
    /// The reward notice of the video shown last: its caller gets true.
    void EarnReward() { ads->OnRewardedAdReceivedRewardEvent("reward-unit", {}, {}); }
    /// The current map copy (a fresh one after every reload).
    Object* MapCopy() { return maps->ChildCount() ? maps->Child(maps->ChildCount() - 1) : nullptr; }
    int Stored(const std::string& key) { return Store().GetInt(key, -1); }
    int Clicks() {
        int n = 0;
        for (auto& c : PlayedClips()) n += c == "audioClipClick";
        return n;
    }

    Assets* assets = nullptr;
    FakeAdSdk* adSdk = nullptr;
    Object* maps = nullptr;
    game::GameManager* gm = nullptr;
    game::UiManager* ui = nullptr;
    game::AudioManager* audio = nullptr;
    game::ApplovinMaxManager* ads = nullptr;
};

}  // namespace hs::test
