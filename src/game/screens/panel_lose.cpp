/*
 * Runs the choices offered after a death. Each choice goes through an advertisement and then a
 * wipe with two callbacks: the first sets up the stage or the character, the second shows the next
 * panel. Choose lets one choice through per opening, and OnEnable arms it again. Replay and home
 * take the choice at the press, while skip and continue take it only once the video is earned.
 * Home is a replay with isLoadHome set, which changes just the panel shown at the end.
 */
#include "game/screens/panel_lose.h"

#include "engine/camera/virtual_cameras.h"
#include "engine/core/engine.h"
#include "engine/store/key_value_store.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/level/password_manager.h"
#include "game/screens/result_flow_internal.h"

namespace hs::game {

void PanelLose::OnEnable() {
    GameManager* gm = GameManager::instance.Get();
    // Camera switches cut at once from now on.
    if (gm)
        if (CameraBrain* blender = gm->cameraBlender.Get()) blender->defaultBlendTime = 0.0f;
    // Both flags outlive a closing of the panel. Without this reset, the choice made after one
    // death would block the buttons after the next.
    isLoadHome = false;
    isChosen = false;
    PlayGameClip(&AudioManager::audioClipPopupLose);
    if (Object* button = btnContinue.Get(); button && gm && gm->pointNear) button->SetActive(true);
    if (Object* button = btnSkip.Get()) button->SetActive(CanSkip());
}

void PanelLose::OnDisable() {
    if (Object* button = btnContinue.Get()) button->SetActive(false);
}

// Map and stage indices count from 0. With 5 maps and a last stage of 2, the answer is false at
// map 4, stage 2, but true at map 4, stage 1 and at map 3, stage 2.
bool PanelLose::CanSkip() const {
    GameManager* gm = GameManager::instance.Get();
    if (!gm) return false;
    const bool lastMap = gm->indexMapNow >= MapCount() - 1;
    return !(lastMap && gm->indexCheckPointNow >= LastStageOfMap(gm->indexMapNow));
}

bool PanelLose::Choose() {
    if (isChosen) return false;
    isChosen = true;
    return true;
}

void PanelLose::EventReplay() {
    PlayGameClip(&AudioManager::audioClipClick);
    if (Choose()) Replay();
}

void PanelLose::Replay() {
    Ref<PanelLose> self(this);
    // The result of the interstitial is ignored: the replay goes on whether or not one was shown.
    ShowInterstitialThen([self](bool) {
        WipeThen(
            [] {
                GameManager* gm = GameManager::instance.Get();
                if (!gm) return;
                gm->LoadMap(gm->indexMapNow, gm->indexCheckPointNow);
                ResetCharacterAt(false, false, false);
                if (PasswordManager* keypad = PasswordManager::instance.Get()) keypad->ResetDoor();
                // Forgets the touched marker, so a death before the next marker does not offer to
                // continue from a place in the abandoned attempt.
                gm->pointNear.Reset();
            },
            [self] {
                ShowPanel(self && self->isLoadHome ? &UiManager::panelHome
                                                   : &UiManager::panelGamePlay);
            });
    });
}

void PanelLose::EventHome() {
    PlayGameClip(&AudioManager::audioClipClick);
    if (!Choose()) return;
    // Must be set before Replay, whose last callback reads it to pick the panel.
    isLoadHome = true;
    Replay();
    PlayGameClip(&AudioManager::audioClipClick);
}

void PanelLose::EventSkip() {
    PlayGameClip(&AudioManager::audioClipClick);
    // The button is hidden there; a press through other means must not corrupt the progress.
    if (!CanSkip() || isChosen) return;
    Ref<PanelLose> self(this);
    // A video closed early answers nothing, so the choice is taken only when it is earned.
    ShowRewardedThen([self](bool earned) {
        // Choose fails here if another choice was taken while the video ran; the skip is then
        // dropped.
        if (!earned || !self || !self->Choose()) return;
        WipeThen(
            [self] {
                GameManager* gm = GameManager::instance.Get();
                if (!gm || !self) return;
                // SkipStage comes before LoadMap because it moves the two indices that LoadMap is
                // given.
                self->SkipStage();
                gm->LoadMap(gm->indexMapNow, gm->indexCheckPointNow);
                EnableGameCamera();
                ResetCharacterAt(false, true, false);
            },
            [] { ShowPanel(&UiManager::panelGamePlay); });
    });
}

// Needs CanSkip() to hold, since it does not check for a next map itself, and needs the game
// manager and the store to exist. With the frontier at map 2, stage 3, skipping that stage as the
// map's last moves both position and frontier to map 3, stage 0. Skipping an earlier stage moves
// the position alone and stores nothing.
void PanelLose::SkipStage() {
    GameManager& gm = *GameManager::instance;
    KeyValueStore& store = *GetEngine().GetService<KeyValueStore>();
    const bool atFrontier = gm.indexMapNow == InfoPlayer::MapPlayer &&
                            gm.indexCheckPointNow == InfoPlayer::CheckPointPlayer;
    const bool lastStage = gm.indexCheckPointNow == LastStageOfMap(gm.indexMapNow);
    if (lastStage && atFrontier) {
        InfoPlayer::MapPlayer += 1;
        InfoPlayer::CheckPointPlayer = 0;
        // The flag is true when the frontier enters a new map and false when only its stage moves.
        InfoPlayer::StoreFrontier(store, true);
        gm.indexMapNow = InfoPlayer::MapPlayer;
        gm.indexCheckPointNow = 0;
    } else if (lastStage) {
        gm.indexMapNow += 1;
        gm.indexCheckPointNow = 0;
    } else if (atFrontier) {
        InfoPlayer::CheckPointPlayer = gm.indexCheckPointNow + 1;
        InfoPlayer::StoreFrontier(store, false);
        gm.indexCheckPointNow = InfoPlayer::CheckPointPlayer;
    } else {
        gm.indexCheckPointNow += 1;
    }
}

void PanelLose::EventContinue() {
    if (isChosen) return;
    Ref<PanelLose> self(this);
    ShowRewardedThen([self](bool earned) {
        if (!earned || !self || !self->Choose()) return;
        // Set before the HUD is shown, because the HUD spawns the stage's boxes on opening unless
        // the game is being continued.
        if (GameManager* gm = GameManager::instance.Get()) gm->isContinueGame = true;
        WipeThen(
            [] {
                // The map stays as it is: collected missions and opened doors remain.
                EnableGameCamera();
                ResetCharacterAt(true, true, false);
            },
            [] { ShowPanel(&UiManager::panelGamePlay); });
    });
}

// The two flags are visited as well, but OnEnable clears them at each opening, so a loaded value
// has no lasting effect.
void PanelLose::Fields(FieldVisitor& v) {
    v("txtCoinPlus", txtCoinPlus);
    v("btnContinue", btnContinue);
    v("btnSkip", btnSkip);
    v("isLoadHome", isLoadHome);
    v("isChosen", isChosen);
}

void PanelLose::Handlers(HandlerTable& t) {
    t.Add("EventReplay", [this] { EventReplay(); });
    t.Add("EventSkip", [this] { EventSkip(); });
    t.Add("EventContinue", [this] { EventContinue(); });
    t.Add("EventHome", [this] { EventHome(); });
}

}  // namespace hs::game
