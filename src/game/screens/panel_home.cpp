#include "game/screens/panel_home.h"

#include "game/flow/game_manager.h"
#include "game/flow/ui_manager.h"
#include "game/services/audio_manager.h"

namespace hs::game {

namespace {

// The home buttons show their panel first, then play their sound.
void ShowThenPlay(Ref<Object> UiManager::*panel, AssetRef<AudioClip> AudioManager::*clip) {
    if (UiManager* ui = UiManager::instance.Get()) ui->LoadPanel(ui->*panel);
    if (AudioManager* audio = AudioManager::instance.Get())
        audio->PlayAudio(true, false, 1.0f, audio->audioGame, audio->*clip);
}

}  // namespace

void PanelHome::OnEnable() {
    if (GameManager* gm = GameManager::instance.Get()) gm->StopPlay();
}

void PanelHome::TapToPlay() {
    // No wipe: the map was loaded behind the home panel, so play starts where it stands.
    if (GameManager* gm = GameManager::instance.Get()) gm->isPlayGame = true;
    ShowThenPlay(&UiManager::panelGamePlay, &AudioManager::audioClipClickPlay);
}

void PanelHome::OpenShop() {
    ShowThenPlay(&UiManager::panelShop, &AudioManager::audioClipClick);
}

void PanelHome::OpenSelectLevel() {
    ShowThenPlay(&UiManager::PanelSelectLevel, &AudioManager::audioClipClick);
}

void PanelHome::OpenSpin() {
    ShowThenPlay(&UiManager::PanelSpin, &AudioManager::audioClipClick);
}

void PanelHome::Handlers(HandlerTable& t) {
    t.Add("TapToPlay", [this] { TapToPlay(); });
    t.Add("OpenShop", [this] { OpenShop(); });
    t.Add("OpenSelectLevel", [this] { OpenSelectLevel(); });
    t.Add("OpenSpin", [this] { OpenSpin(); });
}

}  // namespace hs::game
