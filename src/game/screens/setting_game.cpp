#include "game/screens/setting_game.h"

#include "engine/anim/animator.h"
#include "engine/anim/tween_service.h"
#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/app_info.h"
#include "engine/platform/url_opener.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/controls.h"
#include "game/flow/info_player.h"
#include "game/screens/meta_internal.h"
#include "game/services/audio_manager.h"

namespace hs::game {

namespace {

constexpr float kScaleInSeconds = 0.8f;

void MuteMusic(bool muted) {
    if (AudioManager* audio = AudioManager::instance.Get())
        if (AudioSource* music = audio->audioMusic.Get()) music->SetMute(muted);
}

// The switches write 1 for off; any nonzero value already counts as off.
int Toggled(int setting) {
    return setting == 0 ? 1 : 0;
}

}  // namespace

void SettingGame::SettingMusic() {
    if (InfoPlayer::SettingMusic != 0) {
        InfoPlayer::SettingMusic = 0;
        MuteMusic(false);
    } else {
        InfoPlayer::SettingMusic = 1;
        MuteMusic(true);
    }
    StoreInt(PlayerKeys::SettingMusic, InfoPlayer::SettingMusic);
    UpdateSetting();
    meta::PlayClick();
}

void SettingGame::SettingSound() {
    InfoPlayer::SettingSound = Toggled(InfoPlayer::SettingSound);
    StoreInt(PlayerKeys::SettingSound, InfoPlayer::SettingSound);
    // Off silences what is playing too: a loop started before would run on otherwise.
    if (InfoPlayer::SettingSound != 0)
        if (AudioManager* audio = AudioManager::instance.Get()) audio->StopSoundEffects();
    UpdateSetting();
    meta::PlayClick();  // obeys the new value: silent when turned off
}

void SettingGame::SettingRung() {
    InfoPlayer::SettingRung = Toggled(InfoPlayer::SettingRung);
    StoreInt(PlayerKeys::SettingRung, InfoPlayer::SettingRung);
    UpdateSetting();
    meta::PlayClick();
}

void SettingGame::CloseSetting() {
    GetObject().SetActive(false);  // storing happens as the popup goes inactive
    meta::PlayClick();
}

void SettingGame::EventRateGame() {
    auto* opener = GetEngine().GetService<UrlOpener>();
    auto* app = GetEngine().GetService<AppInfo>();
    if (!opener || !app) {
        LogError("SettingGame: no URL opener or app info installed; the store page is not opened");
        return;
    }
    if (Status opened = opener->Open("market://details?id=" + app->packageIdentifier); !opened)
        LogError("SettingGame: {}", opened.error());
}

void SettingGame::StoreInt(const char* key, int value) {
    // Each setting is stored as it changes, so a game killed with the popup open keeps it.
    if (KeyValueStore* store = meta::Store(*this)) store->SetInt(key, value);
}

void SettingGame::Update() {
    // The sensitivity applies from the close, but is stored as the slider moves.
    Slider* s = sliderSensitivity.Get();
    KeyValueStore* store = meta::Store(*this);
    if (!s || !store || s->value == storedSensitivity) return;
    storedSensitivity = s->value;
    store->SetFloat(PlayerKeys::SettingSensitivity, storedSensitivity);
}

void SettingGame::UpdateSetting() {
    if (Animator* a = aniSettingSound.Get()) a->SetBool("On", InfoPlayer::SettingSound == 0);
    if (Animator* a = aniSettingRung.Get()) a->SetBool("On", InfoPlayer::SettingRung == 0);
    if (Animator* a = aniSettingMusic.Get()) a->SetBool("On", InfoPlayer::SettingMusic == 0);
}

void SettingGame::OnEnable() {
    UpdateSetting();
    storedSensitivity = InfoPlayer::SettingSensitivity;
    if (Slider* s = sliderSensitivity.Get()) {
        s->SetValue(InfoPlayer::SettingSensitivity);
        storedSensitivity = s->value;  // only a move of the player's is a change to store
    }
    Object* body = popupSetting.Get();
    auto* tweens = GetEngine().GetService<TweenService>();
    if (!body || !tweens) return;
    body->SetLocalScale(glm::vec3(0.0f));
    // Real time: the popup also opens over the paused game.
    tweens->Scale(body, 1.0f, kScaleInSeconds).SetEase(Ease::OutBack).SetUnscaled();
}

void SettingGame::OnDisable() {
    // Runs however the popup goes: its close button, another hide, or the game shutting down.
    KeyValueStore* store = meta::Store(*this);
    if (!store) return;
    store->SetInt(PlayerKeys::SettingSound, InfoPlayer::SettingSound);
    store->SetInt(PlayerKeys::SettingRung, InfoPlayer::SettingRung);
    store->SetInt(PlayerKeys::SettingMusic, InfoPlayer::SettingMusic);
    if (Slider* s = sliderSensitivity.Get()) InfoPlayer::SettingSensitivity = s->value;
    store->SetFloat(PlayerKeys::SettingSensitivity, InfoPlayer::SettingSensitivity);
}

void SettingGame::Fields(FieldVisitor& v) {
    v("sliderSensitivity", sliderSensitivity);
    v("aniSettingRung", aniSettingRung);
    v("aniSettingSound", aniSettingSound);
    v("aniSettingMusic", aniSettingMusic);
    v("popupSetting", popupSetting);
}

void SettingGame::Handlers(HandlerTable& t) {
    t.Add("SettingMusic", [this] { SettingMusic(); });
    t.Add("SettingSound", [this] { SettingSound(); });
    t.Add("SettingRung", [this] { SettingRung(); });
    t.Add("CloseSetting", [this] { CloseSetting(); });
    t.Add("EventRateGame", [this] { EventRateGame(); });
}

}  // namespace hs::game
