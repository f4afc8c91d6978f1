/*
 * Wraps the steps around a stage's end so that a screen can chain them through callbacks. Each
 * function looks its manager up at the moment of the call and keeps nothing between calls. The
 * ones ending in Then hand the callback to the manager, or run it before returning when there is
 * none.
 */
#include "engine/camera/camera.h"
#include "engine/camera/virtual_cameras.h"
#include "engine/core/log.h"
#include "game/flow/game_manager.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "game/screens/event_ani_money.h"
#include "game/screens/result_flow_internal.h"
#include "game/services/applovin_max_manager.h"

namespace hs::game {

// The callback must be set, since the fallback calls it untested, and it may run before this
// function returns.
void ShowInterstitialThen(BoolCallback done) {
    if (ApplovinMaxManager* ads = ApplovinMaxManager::instance.Get())
        ads->ShowInterstitial(std::move(done));
    else
        done(false);
}

void ShowRewardedThen(BoolCallback done) {
    if (ApplovinMaxManager* ads = ApplovinMaxManager::instance.Get())
        ads->ShowRewardedAd(std::move(done));
    else
        done(false);
}

void FlyCoinsThen(glm::vec3 posStart, BoolCallback done) {
    // Without the effect the payout is still made: coins must never be lost to a missing show.
    if (EventAniMoney* money = EventAniMoney::instance.Get())
        money->RunAniMoney(posStart, std::move(done));
    else
        done(true);
}

void WipeThen(Callback covered, Callback uncovered) {
    if (GameManager* gm = GameManager::instance.Get()) {
        // Both callbacks are moved away here, so the return must follow; falling through would use
        // moved-from callbacks.
        gm->ChangeScene(std::move(covered), std::move(uncovered));
        return;
    }
    LogError("result screen: no game manager for the wipe; going on without it");
    if (covered) covered();
    if (uncovered) uncovered();
}

// A member pointer names the clip, so it is read only once the manager is known to exist.
void PlayGameClip(AssetRef<AudioClip> AudioManager::*clip) {
    if (AudioManager* audio = AudioManager::instance.Get())
        audio->PlayAudio(true, false, 1.0f, audio->audioGame, audio->*clip);
}

void ShowPanel(Ref<Object> UiManager::*panel) {
    if (UiManager* ui = UiManager::instance.Get()) ui->LoadPanel(ui->*panel);
}

void EnableGameCamera() {
    if (ControlerPlayer* player = ControlerPlayer::instance.Get())
        if (Camera* camera = player->cameraGame.Get()) camera->SetEnabled(true);
}

void EnableFreeLook(bool enabled) {
    if (ControlerPlayer* player = ControlerPlayer::instance.Get())
        if (FreeLookCamera* camera = player->freeLookCamera.Get()) camera->SetEnabled(enabled);
}

void ResetCharacterAt(bool isResetCheckPoint, bool isResetMap, bool isResetWhenNextMap) {
    ControlerPlayer* player = ControlerPlayer::instance.Get();
    CharacterManager* character = player ? player->characterManager.Get() : nullptr;
    if (!character) {
        LogError("result screen: no character to reset");
        return;
    }
    character->ResetCharacter(isResetCheckPoint, isResetMap, isResetWhenNextMap);
}

int MapCount() {
    GameManager* gm = GameManager::instance.Get();
    return gm && gm->dataGame ? static_cast<int>(gm->dataGame->dataMaps.size()) : 0;
}

// Stages count from 0 and the last checkpoint begins none: 5 checkpoints give last stage 3. The
// range test also covers missing content, because MapCount is then 0 and no index passes.
int LastStageOfMap(int indexMap) {
    if (indexMap < 0 || indexMap >= MapCount()) return -1;
    return GameManager::instance->dataGame->dataMaps[indexMap].amoutCheckpoint - 2;
}

}  // namespace hs::game
