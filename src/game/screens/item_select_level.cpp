/*
 * Draws one stage button against the player's progress and starts its stage when pressed. OnEnable
 * compares the stage from PlayTarget with InfoPlayer to choose the picture and to open the button,
 * and EventSelectLevel goes on only for an open one. It hands ChangeScene one callback that loads
 * the stage with play switched off and another that shows the game panel; DelayPlay turns play on
 * a second after the load.
 */
#include "game/screens/item_select_level.h"

#include "engine/core/engine.h"
#include "engine/render/render_components.h"
#include "engine/ui/graphics.h"
#include "game/flow/game_manager.h"
#include "game/flow/info_player.h"
#include "game/flow/ui_manager.h"
#include "game/player/character_manager.h"
#include "game/player/controler_player.h"
#include "game/screens/meta_internal.h"
#include "game/screens/select_level.h"

namespace hs::game {

bool ItemSelectLevel::PlayTarget(int& map, int& checkPoint) const {
    // Both outputs are written before any check, so they hold the button's indices even when the
    // result is false.
    map = idMap;
    checkPoint = idCheckPoint;
    GameManager* gm = GameManager::instance.Get();
    const DataGame* data = gm ? gm->dataGame.get() : nullptr;
    // Without content data there is nothing to check against, and the indices are accepted as they
    // are.
    if (!data) return true;
    // Buttons are built for playable stages only; anything else (content changed under a
    // built screen) plays nothing rather than a map's finish.
    return idMap >= 0 && idMap < static_cast<int>(data->dataMaps.size()) && idCheckPoint >= 0 &&
           idCheckPoint < StageCount(data->dataMaps[idMap]);
}

void ItemSelectLevel::OnEnable() {
    if (Text* t = txtNumberLevel.Get()) t->text = std::to_string(id + 1);
    SelectLevel* screen = SelectLevel::instance.Get();
    Image* bg = bgItem.Get();
    int map = 0, checkPoint = 0;
    const bool leads = PlayTarget(map, checkPoint);
    auto picture = [&](AssetRef<Sprite> SelectLevel::*sprite) {
        if (screen) meta::SetSprite(bg, screen->*sprite);
    };
    // With the player on map 1, checkpoint 2, the button for (1, 2) gets the select picture, (1,
    // 3) and (2, 0) the lock, and (0, 4) and (1, 1) the unlocked one.
    if (leads && map == InfoPlayer::MapPlayer && checkPoint == InfoPlayer::CheckPointPlayer) {
        picture(&SelectLevel::sprSelect);
        isUnLock = true;
    } else if (!leads || map > InfoPlayer::MapPlayer ||
               (map == InfoPlayer::MapPlayer && checkPoint > InfoPlayer::CheckPointPlayer)) {
        picture(&SelectLevel::sprLock);  // the open flag stays as it was
    } else {
        picture(&SelectLevel::sprUnLock);
        isUnLock = true;
    }
    if (Text* t = txtNumberLevel.Get()) t->SetEnabled(isUnLock);
}

void ItemSelectLevel::EventSelectLevel() {
    meta::PlayClick();  // locked stages click too
    if (!isUnLock) return;
    GameManager* gm = GameManager::instance.Get();
    if (!gm) return;
    int map = 0, checkPoint = 0;
    // Checked again at the press, because the open flag can outlast a change of content.
    if (!PlayTarget(map, checkPoint)) return;
    Ref<ItemSelectLevel> self(this);
    gm->ChangeScene(
        [self, map, checkPoint] {
            if (ControlerPlayer* player = ControlerPlayer::instance.Get())
                if (CharacterManager* character = player->characterManager.Get())
                    character->ResetCharacter(false, false, false);
            GameManager* g = GameManager::instance.Get();
            if (!g) return;
            // Play stays off while the stage settles; DelayPlay resumes it one second later.
            g->isPlayGame = false;
            g->LoadMap(map, checkPoint);
            if (ItemSelectLevel* item = self.Get())
                item->Invoke("DelayPlay", 1.0f, [self] {
                    if (ItemSelectLevel* i = self.Get()) i->DelayPlay();
                });
        },
        [] { meta::ShowPanel(&UiManager::panelGamePlay); });
}

void ItemSelectLevel::DelayPlay() {
    if (GameManager* gm = GameManager::instance.Get()) gm->ResumePlay();
}

void ItemSelectLevel::Fields(FieldVisitor& v) {
    v("id", id);
    v("txtNumberLevel", txtNumberLevel);
    v("idMap", idMap);
    v("idCheckPoint", idCheckPoint);
    v("bgItem", bgItem);
    v("isUnLock", isUnLock);
}

void ItemSelectLevel::Handlers(HandlerTable& t) {
    t.Add("EventSelectLevel", [this] { EventSelectLevel(); });
    t.Add("DelayPlay", [this] { DelayPlay(); });
}

}  // namespace hs::game
