/*
 * Connects the pause card to the engine's pause service. Awake gives the service a test for when a
 * pause may start and a listener that shows or hides the card. The buttons therefore never touch
 * the card themselves: they ask the service to resume, and the listener does the rest.
 */
#include "game/screens/panel_pause.h"

#include "engine/core/engine.h"
#include "engine/platform/pause.h"
#include "game/flow/game_manager.h"
#include "game/flow/ui_manager.h"
#include "game/screens/meta_internal.h"
#include "game/screens/panel_game_play.h"

namespace hs::game {

bool PanelPause::CanPause() {
    GameManager* gm = GameManager::instance.Get();
    PanelGamePlay* hud = PanelGamePlay::instance.Get();
    UiManager* ui = UiManager::instance.Get();
    // A missing settings popup counts as closed, while a missing game manager or HUD forbids the
    // pause.
    Object* settings = ui ? ui->popupSetting.Get() : nullptr;
    return gm && gm->isPlayGame && hud && hud->GetObject().ActiveInHierarchy() &&
           !(settings && settings->ActiveInHierarchy());
}

void PanelPause::Awake() {
    instance = this;
    auto* pause = GetEngine().GetService<PauseService>();
    if (!pause) return;
    pause->SetCanPause(&PanelPause::CanPause);
    // The listener holds a Ref instead of a bare this, so a call after the card is destroyed does
    // nothing.
    Ref<PanelPause> self(this);
    pause->AddListener([self](bool paused) {
        if (PanelPause* p = self.Get())
            if (Object* c = p->card.Get()) c->SetActive(paused);
    });
}

void PanelPause::OnDestroy() {
    // Without this the game would stay paused with no card left to resume it.
    if (auto* pause = GetEngine().GetService<PauseService>()) pause->Resume();
}

void PanelPause::EventResume() {
    meta::PlayClick();
    if (auto* pause = GetEngine().GetService<PauseService>()) pause->Resume();
}

void PanelPause::EventSettings() {
    // The pause stays in force while the settings are open.
    if (UiManager* ui = UiManager::instance.Get()) ui->OpenSetting();
}

void PanelPause::EventHome() {
    // The way home runs a wipe on game time, so the clock must run again first.
    if (auto* pause = GetEngine().GetService<PauseService>()) pause->Resume();
    if (PanelGamePlay* hud = PanelGamePlay::instance.Get()) hud->EventHome();
}

void PanelPause::Fields(FieldVisitor& v) {
    v("card", card);
}

void PanelPause::Handlers(HandlerTable& t) {
    t.Add("EventResume", [this] { EventResume(); });
    t.Add("EventSettings", [this] { EventSettings(); });
    t.Add("EventHome", [this] { EventHome(); });
}

}  // namespace hs::game
