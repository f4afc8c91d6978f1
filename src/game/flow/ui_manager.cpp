/*
 * Switches panels by hiding the object held in savePanel and showing the next, so savePanel has to
 * name the visible panel or the old one would stay on screen. Awake seeds it with the HUD, and
 * ShowWinLose goes through LoadPanel. OpenSetting leaves savePanel alone, which is why the popup
 * lies over the current panel.
 */
#include "game/flow/ui_manager.h"

#include "game/services/audio_manager.h"

namespace hs::game {

void UiManager::LoadPanel(Ref<Object> _panel) {
    // Absent or destroyed panels are skipped, as the current one and as the target.
    if (Object* current = savePanel.Get()) current->SetActive(false);
    if (Object* next = _panel.Get()) {
        // An absent target leaves the hidden panel noted as current. Hiding comes first, so
        // loading the current panel again leaves it visible.
        savePanel = _panel;
        next->SetActive(true);
    }
}

void UiManager::ShowWinLose(bool _isWin) {
    LoadPanel(_isWin ? panelWin : panelLose);
}

void UiManager::OpenSetting() {
    if (Object* popup = popupSetting.Get()) popup->SetActive(true);
    if (AudioManager* audio = AudioManager::instance.Get())
        audio->PlayAudio(true, false, 1.0f, audio->audioGame, audio->audioClipClick);
}

void UiManager::Awake() {
    instance = this;
    savePanel = panelGamePlay;
}

void UiManager::Fields(FieldVisitor& v) {
    v("popupSetting", popupSetting);
    v("panelHome", panelHome);
    v("panelGamePlay", panelGamePlay);
    v("panelShop", panelShop);
    v("panelWin", panelWin);
    v("panelLose", panelLose);
    v("panelWinCheckPoint", panelWinCheckPoint);
    v("PanelSelectLevel", PanelSelectLevel);
    v("PanelSpin", PanelSpin);
    v("PanelEndGame", PanelEndGame);
    v("savePanel", savePanel);
}

void UiManager::Handlers(HandlerTable& t) {
    t.Add("OpenSetting", [this] { OpenSetting(); });
}

}  // namespace hs::game
