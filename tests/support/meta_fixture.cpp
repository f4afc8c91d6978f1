/*
 * Sets up the scene in stages: the constructor loads fresh progress, fixes the clock and makes the
 * canvas that Build and Make need. Build then adds the two panels, the panel switcher, the sound
 * player and the game manager. EnableAds is a separate step that must precede WithVideo, because
 * it fills in the ads pointer. Progress is shared by the whole process, so the destructor reloads
 * it from an empty store.
 */
#include "support/meta_fixture.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/content/assets.h"
#include "engine/platform/reachability.h"
#include "engine/platform/social_sdk.h"
#include "engine/store/memory_store.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/services/applovin_max_manager.h"
#include "game/services/audio_manager.h"
#include "support/fake_sdks.h"

namespace hs::test {

using namespace hs::game;

MetaFixture::MetaFixture() {
    InfoPlayer::Load(Store());  // empty store: a first launch
    auto local = std::make_unique<ManualLocalClock>(*ParseLocalDateTime("2026-03-01 12:00:00"));
    // Taken before the move: the engine owns the clock afterwards, and this raw pointer lets tests
    // set it.
    clock = local.get();
    engine->SetLocalClock(std::move(local));
    canvas = engine->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
}

MetaFixture::~MetaFixture() {
    MemoryStore firstLaunch;  // the process-wide progress goes back to a fresh game's
    InfoPlayer::Load(firstLaunch);
}

void MetaFixture::Build(std::shared_ptr<DataGame> content) {
    home = Rect("panelHome", canvas);
    gamePlay = Rect("panelGamePlay", canvas);
    gamePlay->SetActive(false);
    ui = Make<UiManager>("UiManager", [&](UiManager& u) {
        u.panelHome = home;
        u.panelGamePlay = gamePlay;
    });
    ui->LoadPanel(home);
    audio = Make<AudioManager>("AudioManager", [&](AudioManager& a) {
        auto* assets = engine->GetService<Assets>();
        a.audioGame = engine->CreateObject("audioGame")->AddComponent<AudioSource>();
        a.audioMusic = engine->CreateObject("audioMusic")->AddComponent<AudioSource>();
        a.audioClipClick = assets->Get<AudioClip>("audioClipClick");
        a.audioSpin = assets->Get<AudioClip>("audioSpin");
    });
    // The callback runs once, inside Make, so content can be moved out through the reference
    // capture.
    gm = Make<GameManager>("GameManager", [&](GameManager& g) { g.dataGame = std::move(content); });
    gm->SetEnabled(false);  // its start-up (character, map, banner) is not under test here
}

void MetaFixture::EnableAds() {
    auto fake = std::make_unique<FakeAdSdk>();
    ads = fake.get();
    engine->SetService<AdSdk>(std::move(fake));
    engine->SetService<AnalyticsSdk>(std::make_unique<RecordingAnalytics>());
    engine->SetService<SocialSdk>(std::make_unique<LocalSocialSdk>());
    engine->SetService<Reachability>(std::make_unique<FixedReachability>(true));
    // The fake services go in first, because Make activates the manager before it returns.
    Make<ApplovinMaxManager>("Ads",
                             [](ApplovinMaxManager& m) { m.rewardAdUnitId = "reward-unit"; });
    Frames(1);
}

void MetaFixture::WithVideo(const std::function<void()>& press) {
    // nextVideo keeps its value between calls, so one NextVideo(false) holds until it is changed.
    ads->rewardedReady = nextVideo;
    const int shown = ads->Count("ShowRewardedAd");
    press();
    // The reward is raised only if the press showed a video: a count going from 2 to 3 raises it,
    // one staying at 2 does not.
    if (ads->Count("ShowRewardedAd") > shown)
        ads->notices.rewardReceived.Raise("reward-unit", AdReward{"coins", 1},
                                          FakeAdSdk::Info("reward-unit"));
    Frames(1);
}

Object* MetaFixture::Rect(const std::string& name, Object* parent, glm::vec2 size, glm::vec2 at) {
    Object* o = engine->CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->anchoredPosition = at;
    return o;
}

AssetRef<Sprite> MetaFixture::Picture(const std::string& name) {
    auto s = std::make_shared<Sprite>();
    s->name = name;
    return s;
}

std::shared_ptr<Template> MetaFixture::Tmpl(const std::string& name, nlohmann::json root) {
    auto t = std::make_shared<Template>();
    t->name = name;
    t->file = "test/" + name;
    t->root = std::move(root);
    return t;
}

int MetaFixture::Played(const std::string& clip) const {
    // Kept in a local because PlayedClips returns a new vector on each call, and begin and end
    // must come from the same one.
    auto clips = PlayedClips();
    return static_cast<int>(std::count(clips.begin(), clips.end(), clip));
}

}  // namespace hs::test
