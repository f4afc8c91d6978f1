#include "game/level/coin_manager.h"

#include "engine/core/engine.h"
#include "game/flow/game_manager.h"
#include "game/level/level_links_internal.h"
#include "game/services/audio_manager.h"
#include "game/services/pool_manager.h"

namespace hs::game {

// No play gate: a coin touched during the win pose or after a death still pays.
void CoinManager::OnTriggerEnter(const Contact& contact) {
    if (contact.tag != "Character") return;
    if (Object* sparkle =
            poolManager::Instance(GetEngine())->getPoolObject(PoolObjectType::FxCoin)) {
        sparkle->SetPosition(GetObject().Position());
        sparkle->SetActive(true);
    }
    GetObject().SetActive(false);
    if (GameManager* gm = GameManager::instance.Get()) gm->UpdateCoin(true, 1);
    level::PlayOnce(&AudioManager::audioGame, &AudioManager::audioClipCoin);
}

}  // namespace hs::game
